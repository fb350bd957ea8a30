/*
 * Loading is left to the memo's lines; saving either goes through them or builds the text itself.
 */
#include "CategoriesList.h"

#include "WrenCore.PrivateFile.h"
#include "WrenCore.TextFile.h"
#include "WrenVcl.Visual.Memo.h"

namespace Snipcase {

using WrenVcl::TMemoFileEncoding;

void LoadCategoriesList(WrenVcl::TTesselMemo& Memo, const std::u16string& FileName) {
    Memo.Lines().LoadFromFile(FileName);
}

void SaveCategoriesList(const WrenVcl::TTesselMemo& Memo, const std::u16string& FileName) {
    const TMemoFileEncoding encoding = Memo.Lines().Encoding();
    // A list read with one of these three marks is saved through the memo's own lines object.
    if (encoding == TMemoFileEncoding::Utf8Bom || encoding == TMemoFileEncoding::Utf16LE ||
        encoding == TMemoFileEncoding::Utf16BE) {
        Memo.Lines().SaveToFile(FileName, WrenCore::NewPrivateFileMode(FileName));
        return;
    }
    std::u16string text;
    text.reserve(Memo.Model().Length() + 2);
    // The last line also ends in CR LF: lines "a" and "b" give "a\r\nb\r\n".
    for (int i = 0; i < Memo.LineCount(); ++i)
        text.append(Memo.Line(i)).append(u"\r\n");
    WrenCore::StringToFile(FileName, text, true, WrenCore::bomIfNeeded,
                           WrenCore::NewPrivateFileMode(FileName));
}

} // namespace Snipcase
