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
inline constexpr int kLastLine = 111;
inline constexpr int kEndOfRun = 121;
inline constexpr int kNoticeCleared = 122;
inline constexpr int kTitleEditReturn = 123;  // the edit screen's title after a change
inline constexpr int kNotFound = 124;
inline constexpr int kCellDeleted = 125;  // %s: the cell's reading (the line editor)
inline constexpr int kTitleLineEditorReturn = 131;
inline constexpr int kCellDeletedAnnounced = 137;  // %s: the cell's reading (the edit screen)
inline constexpr int kSaveFailed = 160;
inline constexpr int kLineTooLong = 161;
// Settings summary: where the screen cursor stands on a cell; add 1 for the second column (-u).
inline constexpr int kSummaryCursorFirstColumn = 162;
}  // namespace msg

// Numbers of the guide catalogue's texts (the braille display's lines).
namespace guide {
inline constexpr int kLinkClosing = 1;
inline constexpr int kSaveQuestion = 2;
inline constexpr int kSaved = 3;
inline constexpr int kHelpEnd = 11;
inline constexpr int kLineEditorReturn = 14;
}  // namespace guide

}  // namespace hapto
