#pragma once

namespace hapto {

// Numbers of the message catalogue's texts, by what they say.
namespace msg {
inline constexpr int kHelpShown = 1;
// Screen titles: the title of screen mode n is message n (2-7).
inline constexpr int kTitleEdit = 2;
inline constexpr int kTitleLineEditor = 3;
inline constexpr int kTitleSearch = 4;
inline constexpr int kTitleOutput = 6;
inline constexpr int kSaved = 8;
inline constexpr int kSaveQuestion = 9;
inline constexpr int kNotSaved = 10;
inline constexpr int kBanner = 11;
inline constexpr int kStarting = 12;
inline constexpr int kCannotOpen = 13;
inline constexpr int kBadHeader = 14;
inline constexpr int kForeignByte = 15;  // %d: the byte
inline constexpr int kMeasureTitle = 16;
inline constexpr int kMeasurePrompt = 17;
inline constexpr int kTimeoutSet = 19;     // %ld: the time-out in display units
inline constexpr int kScreenMenu = 21;     // the settings and output screens before a key
inline constexpr int kScreenKeyRead = 22;  // and after it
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
inline constexpr int kFirstPagePrompt = 94;
inline constexpr int kFirstPageZero = 95;
inline constexpr int kLastPagePrompt = 96;
inline constexpr int kLastPage = 97;  // %d: the last page
inline constexpr int kSourceNamePrompt = 98;
inline constexpr int kPagesInserted = 99;  // %ld: bytes
inline constexpr int kTransferDone = 100;
inline constexpr int kTransferFailed = 101;
inline constexpr int kOutputNamePrompt = 102;
inline constexpr int kOutputName = 103;  // %s: the numbered name
inline constexpr int kOverwriteQuestion = 104;
inline constexpr int kBytesWritten = 105;  // %ld: bytes
inline constexpr int kSplitPagePrompt = 106;
inline constexpr int kSplitPageZero = 107;
inline constexpr int kSplitNamePrompt = 108;
inline constexpr int kSplitName = 109;  // %s: the numbered name
inline constexpr int kPressAKey = 110;
inline constexpr int kLastLine = 111;
// The output screen.
inline constexpr int kOutputKeys = 112;
inline constexpr int kCopySource = 113;  // %s: the BASE file name
inline constexpr int kCopyDestinationPrompt = 114;
inline constexpr int kFormatPrompt = 115;  // %d %d: line width, lines per page
inline constexpr int kFormatSet = 116;     // %d %d: line width, lines per page
inline constexpr int kNumberingPrompt = 117;
inline constexpr int kNumberingDone = 118;  // %d: the last number
inline constexpr int kNumbersRemoved = 119;
inline constexpr int kNumberingEnd = 120;
inline constexpr int kEndOfRun = 121;
inline constexpr int kNoticeCleared = 122;
inline constexpr int kTitleEditReturn = 123;  // the edit screen's title after a change
inline constexpr int kNotFound = 124;
inline constexpr int kCellDeleted = 125;  // %s: the cell's reading (the line editor)
inline constexpr int kWidePages = 126;    // %s %d %d %d: name, line width, lines per page, pages
inline constexpr int kBlockCopied = 127;
inline constexpr int kGoToPagePrompt = 128;
// Position marks 0-3 set: %d %d %d, page, line and column from 1.
inline constexpr int kMark0Set = 129;
inline constexpr int kMark1Set = 130;
inline constexpr int kTitleLineEditorReturn = 131;
inline constexpr int kNumberingFrom = 132;  // %d: the current page's number
inline constexpr int kMark2Set = 133;
inline constexpr int kMark3Set = 134;
inline constexpr int kNumberingRefused = 135;
inline constexpr int kBlanksRemoved = 136;         // %ld: blanks
inline constexpr int kCellDeletedAnnounced = 137;  // %s: the cell's reading (the edit screen)
inline constexpr int kIndentPrompt = 138;          // %d
inline constexpr int kIndentSet = 139;             // %d
inline constexpr int kSummaryIndent = 140;         // %d
inline constexpr int kListDirectory = 141;         // %d %s: entry number and name
inline constexpr int kListFile = 142;              // %d %s
inline constexpr int kMatches = 143;               // %d
inline constexpr int kListKeys = 144;
inline constexpr int kOpening = 145;
inline constexpr int kListClosed = 146;
inline constexpr int kFileNamePrompt = 147;  // %s: the name typed so far
inline constexpr int kTitleInsertPages = 148;
inline constexpr int kTitleWritePages = 149;
inline constexpr int kTitleWriteBlock = 150;
inline constexpr int kTitleSplit = 151;
inline constexpr int kRestrictionPrompt = 152;    // %d
inline constexpr int kRestrictionSet = 153;       // %d
inline constexpr int kSummaryRestriction0 = 155;  // + the restriction (0-2)
inline constexpr int kMadeEditable = 158;
inline constexpr int kMadeReadOnly = 159;
inline constexpr int kSaveFailed = 160;
inline constexpr int kLineTooLong = 161;
// Settings summary: where the screen cursor stands on a cell; add 1 for the second column (-u).
inline constexpr int kSummaryCursorFirstColumn = 162;
// Output screen E: the current document in an exchange format.
inline constexpr int kExportFormatQuestion = 164;
inline constexpr int kExportNamePrompt = 165;
inline constexpr int kExported = 166;       // %s: the file
inline constexpr int kExportRefused = 167;  // %d %d: page and line of the bad place
inline constexpr int kExportFailed = 168;
inline constexpr int kNoTerminal = 175;  // standard input is no terminal: the run is refused
// Undo and redo.
inline constexpr int kUndone = 176;  // %s %d %d: what, its page and line
inline constexpr int kRedone = 177;  // %s %d %d
inline constexpr int kNothingToUndo = 178;
inline constexpr int kNothingToRedo = 179;
inline constexpr int kHistorySetAside = 180;
inline constexpr int kHistoryLost = 181;
inline constexpr int kStepNames = 190;  // + the kind of the step
// A resume that finds the work file, or leftovers of the editor's own, not as they should be.
inline constexpr int kWorkFileKept = 210;         // %s: where the work file now is
inline constexpr int kWorkFileNotKept = 211;      // the work file could not be set aside
inline constexpr int kSaveLeftoverRemoved = 212;  // %s: the save's temporary file
inline constexpr int kKeptWorkFileFound = 213;    // %s: a work file set aside earlier
inline constexpr int kOldCopyFound = 214;         // %s: a rewrite's copy of the old content
inline constexpr int kSaveFileFound = 215;        // %s: a save's temporary file, kept
// Start-up refusals: no terminal for the screen, another editor on the same files.
// A display link that broke while set on.
inline constexpr int kDisplayLost = 225;         // the serial display went away: the link is off
inline constexpr int kServerLost = 226;          // the braille server ended: it is sought again
inline constexpr int kServerBack = 227;          // the braille server is reached again
inline constexpr int kSummaryLinkLost = 228;     // summary: the display went away
inline constexpr int kSummaryLinkSeeking = 229;  // summary: the braille server is sought
inline constexpr int kOutputNoTerminal = 230;    // standard output is no terminal
inline constexpr int kOtherEditor = 231;         // %s %ld %s %s: program, process, terminal, folder
inline constexpr int kOtherEditorUnknown = 232;  // %s: the folder
// Print text translated in the editor: the output screen's T, the line editor's Ctrl+T.
inline constexpr int kTitlePrintText = 240;  // the output screen's print text insertion
inline constexpr int kPrintFilePrompt = 241;
inline constexpr int kPrintInserted = 242;        // %d %ld: pages and bytes
inline constexpr int kPrintUnreadable = 243;      // %s: the file
inline constexpr int kPrintNotText = 244;         // %s %d: the file and its line
inline constexpr int kAnalyserMissing = 245;      // names the packages
inline constexpr int kNoBrailleForm = 246;        // %d %d %s: page, line, the character
inline constexpr int kNoBrailleFormMore = 247;    // %d %d %s %d: and how many more
inline constexpr int kPrintSentencePrompt = 248;  // the line editor's print prompt on row 24
inline constexpr int kPrintSentenceDone = 249;    // %d: the cells put in
inline constexpr int kPrintGivenUp = 250;
inline constexpr int kUserDictionaryLine = 251;  // %s %d: the file and its line
inline constexpr int kPrintTooLong = 252;
// Output screen K: the braille checker's findings, one at a time.
inline constexpr int kCheckKeys = 260;        // %ld: the findings; the list's keys
inline constexpr int kCheckNothing = 261;     // nothing was found
inline constexpr int kCheckFinding = 262;     // %ld %d %d %d %s: number, page, line, cell, what
inline constexpr int kCheckLast = 263;        // Down on the last finding
inline constexpr int kCheckFirst = 264;       // Up on the first finding
inline constexpr int kCheckUnreadable = 265;  // %d %d: page and line of the bad place
// What a finding says, one text a rule (or a form of it); %s a sign's name from 279.
inline constexpr int kCheckNeedlessConnector = 266;
inline constexpr int kCheckNumberNoDigit = 267;    // %s
inline constexpr int kCheckPrefixNoKana = 268;     // %s
inline constexpr int kCheckSignAtLineEnd = 269;    // %s: a sign with nothing after it
inline constexpr int kCheckUnclosed = 270;         // %s
inline constexpr int kCheckDoubleBlank = 271;      // %d: blanks
inline constexpr int kCheckTrailingBlank = 272;    // %d: blanks
inline constexpr int kCheckBlankLine = 273;        // %d: blanks, the whole line
inline constexpr int kCheckLeadingBlank = 274;     // %d: blanks
inline constexpr int kCheckCut = 275;              // %s
inline constexpr int kCheckLineTooLong = 276;      // %d %d: cells, line width
inline constexpr int kCheckPageTooLong = 277;      // %d: lines per page
inline constexpr int kCheckCapitalNoLetter = 278;  // %s
inline constexpr int kCheckSignNames = 279;        // the signs' names, separated by "/"
// Six-key entry's chord ends: the terminal's key events, the console's keyboard device.
inline constexpr int kKeyEntryMode3 = 280;     // the notice of key entry mode 3
inline constexpr int kSummaryKeyEntry3 = 281;  // its summary line
inline constexpr int kSummaryKeyEvents = 282;
inline constexpr int kSummaryNoKeyEvents = 283;
inline constexpr int kSummaryInputDevice = 284;  // %s: the device
inline constexpr int kSummaryNoInputDevice = 285;
inline constexpr int kInputDeviceRefused = 286;
// Output screen E to PEF, and C to a printer.
inline constexpr int kExportTooWide = 290;  // %d %d: page and line wider than the format
inline constexpr int kPrintRefused = 291;   // %d %d: page and line of the bad place
inline constexpr int kPrintFailed = 292;    // the temporary file for the spooler
// The line editor could not write its lines back: the document is as before the change.
inline constexpr int kLineNotWritten = 300;
}  // namespace msg

// Numbers of the guide catalogue's texts (the braille display's lines).
namespace guide {
inline constexpr int kLinkClosing = 1;
inline constexpr int kSaveQuestion = 2;
inline constexpr int kSaved = 3;
inline constexpr int kTransferFailed = 4;
inline constexpr int kSettingsScreen = 5;
inline constexpr int kOutput = 6;  // also a key without a command there
inline constexpr int kFileScreen = 7;
inline constexpr int kInsertPages = 8;
inline constexpr int kWritePages = 9;  // and write block
inline constexpr int kSplit = 10;
inline constexpr int kHelpEnd = 11;
inline constexpr int kTransferNothing = 11;  // a transfer that neither succeeded nor failed
inline constexpr int kPageFormat = 12;
inline constexpr int kNumbering = 13;
inline constexpr int kTimeout = 14;  // with the time-out as its suffix
inline constexpr int kMeasure = 15;
inline constexpr int kAutoAdvance = 16;
inline constexpr int kOutputKeys = 17;
inline constexpr int kCopy = 18;
inline constexpr int kList = 19;
inline constexpr int kGoToPage = 20;
inline constexpr int kWidePages = 21;
inline constexpr int kNumberingRefused = 22;
inline constexpr int kBlanksRemoved = 23;
inline constexpr int kPagesInserted = 24;
inline constexpr int kBytesWritten = 25;
inline constexpr int kFileExists = 26;
inline constexpr int kKeyEntryMode0 = 27;  // + the mode (0-2)
inline constexpr int kTimeoutFormat = 30;  // the suffix format of the time-out guide
inline constexpr int kBackupOff = 31;
inline constexpr int kBackupOn = 32;
inline constexpr int kUndone = 33;  // with the place as its suffix
inline constexpr int kRedone = 34;
inline constexpr int kNothingToUndo = 35;
inline constexpr int kNothingToRedo = 36;
// Output screen K: a finding (with its place, page-line-cell, as the suffix), none, the last,
// the first, and a document that cannot be checked.
inline constexpr int kCheckFinding = 55;
inline constexpr int kCheckNothing = 56;
inline constexpr int kCheckLast = 57;
inline constexpr int kCheckFirst = 58;
inline constexpr int kCheckUnreadable = 59;
}  // namespace guide

}  // namespace hapto
