#pragma once

namespace hapto {

// Numbers of the message catalogue's texts, by what they say.
namespace msg {
inline constexpr int kHelpShown = 1;
// Screen titles: the title of screen mode n is message n (2-7).
inline constexpr int kTitleEdit = 2;
inline constexpr int kTitleLineEditor = 3;
inline constexpr int kTitleSearch = 4;
inline constexpr int kSaved = 8;
inline constexpr int kSaveQuestion = 9;
inline constexpr int kNotSaved = 10;
inline constexpr int kBanner = 11;
inline constexpr int kStarting = 12;
inline constexpr int kCannotOpen = 13;
inline constexpr int kBadHeader = 14;
inline constexpr int kForeignByte = 15;  // %d: the byte
// Settings screen.
inline constexpr int kMeasureTitle = 16;
inline constexpr int kMeasurePrompt = 17;
inline constexpr int kTimeoutSet = 19;  // %ld: the time-out in display units
inline constexpr int kSettingsMenu = 21;
inline constexpr int kRowTwo = 22;         // places the cursor on row 2
inline constexpr int kKeyEntryMode0 = 23;  // + the mode (0-2)
inline constexpr int kTimeoutPrompt = 26;  // %ld
inline constexpr int kTimeoutKept = 27;    // %ld
inline constexpr int kAutoAdvancePrompt = 28;
inline constexpr int kAutoAdvanceSet = 29;  // %d
inline constexpr int kBackupOff = 30;
inline constexpr int kBackupOn = 31;
inline constexpr int kAnnounceOff = 32;
inline constexpr int kAnnounceOn = 33;
inline constexpr int kLinesPerPagePrompt = 36;  // %d
inline constexpr int kLinesPerPageSet = 37;     // %d
inline constexpr int kLineWidthPrompt = 38;     // %d
inline constexpr int kLineWidthSet = 39;        // %d
inline constexpr int kSummaryTitle = 40;
inline constexpr int kSummaryKeyEntry0 = 41;  // + the mode (0-2)
inline constexpr int kSummaryNoTimeout = 46;
inline constexpr int kSummaryTimeout = 47;      // %ld
inline constexpr int kSummaryAutoAdvance = 48;  // %d
inline constexpr int kSummaryKeepLog0 = 49;     // + 1 when on, as the four below
inline constexpr int kSummaryReadOnly0 = 51;
inline constexpr int kSummaryBackup0 = 53;
inline constexpr int kSummaryInsert0 = 55;
inline constexpr int kSummaryAnnounce0 = 57;
inline constexpr int kSummaryFormat = 59;    // %d %d: lines per page, line width
inline constexpr int kSummaryDocument = 60;  // %s: the BASE file name
inline constexpr int kReadingShown = 61;
inline constexpr int kReadingHidden = 62;
inline constexpr int kLinkClosed = 63;
inline constexpr int kLinkOpen = 64;
inline constexpr int kDeviceInputOff = 65;
inline constexpr int kDeviceInputOn = 66;
inline constexpr int kSummaryLink0 = 67;  // + 1 when open, as the two below
inline constexpr int kSummaryDeviceInput0 = 69;
inline constexpr int kSummaryHideReading0 = 71;
inline constexpr int kFirstLine = 73;
inline constexpr int kBlockStartSet = 74;
inline constexpr int kDocumentEnd = 75;
inline constexpr int kBlockEndSet = 76;
inline constexpr int kCleanupOn = 77;
inline constexpr int kCleanupOff = 78;
inline constexpr int kOverWidth = 79;
inline constexpr int kDocumentName = 80;  // %s: the name
inline constexpr int kEditable = 81;
inline constexpr int kReadOnly = 82;
inline constexpr int kLineDeleted = 83;
inline constexpr int kPageBreakDeleted = 84;
inline constexpr int kLineEndDeleted = 85;
inline constexpr int kBreakNewPage = 86;
inline constexpr int kBreak = 87;
inline constexpr int kPageBreak = 88;
inline constexpr int kBlankInserted = 89;
inline constexpr int kLoadingDictionaries = 90;
inline constexpr int kHelpHeading = 91;
inline constexpr int kHelpEnd = 92;
inline constexpr int kHelpClosed = 93;
inline constexpr int kPressAnyKey = 110;
inline constexpr int kLastLine = 111;
inline constexpr int kEndOfRun = 121;
inline constexpr int kNoticeCleared = 122;
inline constexpr int kTitleEditReturn = 123;  // the edit screen's title after a change
inline constexpr int kNotFound = 124;
inline constexpr int kCellDeleted = 125;  // %s: the cell's reading (the line editor)
inline constexpr int kTitleLineEditorReturn = 131;
inline constexpr int kCellDeletedAnnounced = 137;  // %s: the cell's reading (the edit screen)
inline constexpr int kIndentPrompt = 138;          // %d
inline constexpr int kIndentSet = 139;             // %d
inline constexpr int kSummaryIndent = 140;         // %d
// File screen.
inline constexpr int kListDirectory = 141;  // %d %s: entry number and name
inline constexpr int kListFile = 142;       // %d %s
inline constexpr int kMatches = 143;        // %d
inline constexpr int kListKeys = 144;
inline constexpr int kOpening = 145;
inline constexpr int kListClosed = 146;
inline constexpr int kFileNamePrompt = 147;       // %s: the name typed so far
inline constexpr int kRestrictionPrompt = 152;    // %d
inline constexpr int kRestrictionSet = 153;       // %d
inline constexpr int kSummaryRestriction0 = 155;  // + the restriction (0-2)
inline constexpr int kMadeEditable = 158;
inline constexpr int kMadeReadOnly = 159;
inline constexpr int kSaveFailed = 160;
inline constexpr int kLineTooLong = 161;
inline constexpr int kNoTerminal = 175;  // standard input is no terminal: the run is refused
}  // namespace msg

// Numbers of the guide catalogue's texts (the braille display's lines).
namespace guide {
inline constexpr int kLinkClosing = 1;
inline constexpr int kSaveQuestion = 2;
inline constexpr int kSaved = 3;
inline constexpr int kSettingsScreen = 5;
inline constexpr int kFileScreen = 7;
inline constexpr int kHelpEnd = 11;
inline constexpr int kTimeout = 14;  // with the time-out as its suffix
inline constexpr int kMeasure = 15;
inline constexpr int kAutoAdvance = 16;
inline constexpr int kKeyEntryMode0 = 27;  // + the mode (0-2)
inline constexpr int kTimeoutFormat = 30;  // the suffix format of the time-out guide
inline constexpr int kBackupOff = 31;
inline constexpr int kBackupOn = 32;
}  // namespace guide

}  // namespace hapto
