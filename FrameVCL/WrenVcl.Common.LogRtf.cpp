#include "WrenVcl.Common.LogRtf.h"

#include "WrenVcl.Common.LogColors.h"

#include "WrenCore.Encoding.h"

#include <string>

namespace WrenVcl {

namespace {

constexpr int LevelCount = WrenCore::lvErrors + 1;

std::u16string Number(int Value) {
    return WrenCore::U16(std::to_string(Value));
}

// The colour table holds the bright colour of every level in level order, after the automatic
// colour at index 0, so that a line of level L uses colour L + 1.
std::u16string ColourTable() {
    std::u16string table = u"{\\colortbl ;";
    for (int level = 0; level < LevelCount; ++level) {
        const QColor colour = Verbosity2Color(static_cast<WrenCore::TLogVerbLvl>(level), false);
        table.append(u"\\red").append(Number(colour.red()));
        table.append(u"\\green").append(Number(colour.green()));
        table.append(u"\\blue").append(Number(colour.blue())).append(u";");
    }
    table.append(u"}");
    return table;
}

int ColourIndex(WrenCore::TLogVerbLvl Level) {
    // A level only a damaged file brings is exported like an error, as the grid shows it.
    return (Level > WrenCore::lvErrors ? WrenCore::lvErrors : Level) + 1;
}

} // namespace

std::u16string RtfEscape(std::u16string_view Text) {
    std::u16string out;
    out.reserve(Text.size() + Text.size() / 8);
    for (size_t i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i];
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += c;
        } else if (c == u'\t') {
            out += u"\\tab ";
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
            out += u"\\par ";
        } else if (c < 0x20 || c > 0x7E) {
            // \u takes a signed 16-bit number; the '?' is what readers without Unicode show.
            out.append(u"\\u").append(Number(c > 0x7FFF ? static_cast<int>(c) - 0x10000 : c));
            out += u'?';
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string LogLinesToRtf(const WrenCore::TAbstractLogLines& Lines, std::u16string_view FontName,
                             int FontPoints) {
    const std::u16string fontSize = Number((FontPoints > 0 ? FontPoints : 10) * 2);
    std::u16string rtf = u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n";
    rtf.append(u"{\\fonttbl{\\f0\\fnil\\fcharset0 ").append(RtfEscape(FontName)).append(u";}}\r\n");
    rtf.append(ColourTable()).append(u"\r\n");
    const int count = Lines.Count();
    for (int i = 0; i < count; ++i) {
        const WrenCore::RLogLine& line = *Lines.Items(i);
        rtf.append(u"{\\pard\\plain\\f0\\fs").append(fontSize);
        rtf.append(u"\\cf").append(Number(ColourIndex(line.Level)));
        if (line.Bold)
            rtf.append(u"\\b");
        rtf.append(u" ").append(RtfEscape(line.Msg)).append(u"\\par}\r\n");
    }
    rtf += u"}\r\n";
    return rtf;
}

} // namespace WrenVcl
