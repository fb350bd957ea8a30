// The file Categories.list: the category names, one a line, as the user typed them in the list
// memo. No name may be lost between runs, whatever characters it holds:
// - reading: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE; without one, well-formed
//   UTF-8 is UTF-8 and anything else Windows-1252;
// - writing: a list read with a mark is written back in that encoding with its mark; any other
//   list is written as UTF-8, with a mark when it holds a character above 127.
#pragma once

#include <string>

namespace WrenVcl {
class TTesselMemo;
}

namespace Snipcase {

// Replaces the memo's lines by the file's; the memo remembers the encoding it found.
void LoadCategoriesList(WrenVcl::TTesselMemo& Memo, const std::u16string& FileName);

// Writes every line of the memo followed by CR LF, replacing the file.
void SaveCategoriesList(const WrenVcl::TTesselMemo& Memo, const std::u16string& FileName);

} // namespace Snipcase
