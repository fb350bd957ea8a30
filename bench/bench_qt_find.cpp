// Find in the pad: the next match in a pad of a million lines. The pad holds two matches, a
// sixth and five sixths down, so every search goes from one to the other: two thirds of the text
// forward, or one third and round the end, and the view scrolls across 666,000 lines each time.
// Measured through the find bar, with the selection, scrolling and highlighting, in wall time (the
// drawing that follows a scroll need not be this thread's CPU time). Target: 100 ms at most.
#include "WrenVcl.Visual.Memo.h"
#include "WrenVcl.Visual.MemoFindBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int PadLines = 1000000;

// Lines as captures look: a date, an address or a phrase, a number.
std::u16string CaptureLine(int i) {
    static const char16_t* const words[] = {u"https://example.org/articles/", u"Meeting notes for ",
                                            u"SELECT name FROM customers WHERE id = ",
                                            u"Invoice total: EUR ", u"git commit -m 'Fix issue #"};
    const std::string number = std::to_string(i);
    std::u16string line = u"2026/12/16 ";
    line += words[i % 5];
    line.append(number.begin(), number.end());
    return line;
}

bool IsMatchLine(int i) {
    return i == PadLines / 6 || i == PadLines * 5 / 6;
}

struct RPad {
    QWidget Window;
    WrenVcl::TTesselMemo* Memo;
    WrenVcl::TMemoFindBar* Bar;
    RPad() {
        auto* layout = new QVBoxLayout(&Window);
        Memo = new WrenVcl::TTesselMemo(&Window);
        Bar = new WrenVcl::TMemoFindBar(Memo, &Window);
        layout->addWidget(Bar);
        layout->addWidget(Memo);
        Window.resize(800, 600);
        Window.show();
        std::u16string text;
        text.reserve(static_cast<std::size_t>(PadLines) * 48);
        for (int i = 0; i < PadLines; ++i) {
            // The two lines the search looks for, far out of each other's view.
            text.append(IsMatchLine(i) ? u"2026/12/17 Snipcase found me here" : CaptureLine(i));
            text.append(u"\r\n");
        }
        Memo->SetText(text);
        QApplication::processEvents();
    }
};

RPad& Pad() {
    static RPad* pad = nullptr;
    if (!pad) {
        pad = new RPad;
        // Its widgets must go while the application is still there, not among the statics after
        // it.
        qAddPostRoutine([] {
            delete pad;
            pad = nullptr;
        });
    }
    return *pad;
}

// Goes from one match to the other again and again: every search scrolls far away.
void FindFarMatch(benchmark::State& state, const char* needle, bool matchCase) {
    RPad& pad = Pad();
    pad.Bar->Open();
    pad.Bar->chkMatchCase->setChecked(matchCase);
    pad.Bar->SetSearchText(QString::fromLatin1(needle));
    pad.Memo->MoveCaretToChar(0);
    if (!pad.Bar->FindNext())
        state.SkipWithError("not found");
    for (auto _ : state) {
        benchmark::DoNotOptimize(pad.Bar->FindNext());
        QApplication::processEvents();
    }
    state.counters["chars"] = static_cast<double>(pad.Memo->Text().size());
}

void BM_FindNextFarMatchIgnoreCase(benchmark::State& state) {
    FindFarMatch(state, "FOUND ME", false);
}
BENCHMARK(BM_FindNextFarMatchIgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindNextFarMatchMatchCase(benchmark::State& state) {
    FindFarMatch(state, "found me", true);
}
BENCHMARK(BM_FindNextFarMatchMatchCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// A searched text that begins like many lines: every line is compared a little further.
void BM_FindNextFarMatchCommonStart(benchmark::State& state) {
    FindFarMatch(state, "2026/12/17", false);
}
BENCHMARK(BM_FindNextFarMatchCommonStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nothing to find: one pass over the text, then "Not found".
void BM_FindNothing(benchmark::State& state) {
    RPad& pad = Pad();
    pad.Bar->Open();
    pad.Bar->chkMatchCase->setChecked(false);
    pad.Bar->SetSearchText(QStringLiteral("no such text"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(pad.Bar->FindNext());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FindNothing)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
