// The log as a rich-text (RTF) document: one paragraph per line, in the colour of its level (the
// colours for a bright background, as a document is read on white paper) and in bold when the
// line's Bold flag is set.
#pragma once

#include "WrenCore.LogLinesAbstract.h"

#include <string>
#include <string_view>

namespace WrenVcl {

// Every line of Lines, unfiltered and in order. FontName and FontPoints set the document's one
// font. The result is 7-bit ASCII: characters beyond it are written as \uN? escapes.
std::u16string LogLinesToRtf(const WrenCore::TAbstractLogLines& Lines, std::u16string_view FontName,
                             int FontPoints);

// Text as RTF body text: backslash and braces escaped, tabs as \tab, line breaks (CR LF, CR or
// LF) as \par, other control characters and everything beyond ASCII as \uN? escapes.
std::u16string RtfEscape(std::u16string_view Text);

} // namespace WrenVcl
