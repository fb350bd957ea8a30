// The pad under load: every capture appends a line and then reads the whole text (to test for
// duplicates and to save it). Both must stay cheap however much the pad holds.
#include "WrenVcl.Visual.Memo.h"

#include <QApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

std::u16string Line80(int i) {
    std::u16string line(80, u'a' + static_cast<char16_t>(i % 26));
    line[0] = u'0' + static_cast<char16_t>(i % 10);
    return line;
}

std::unique_ptr<WrenVcl::TTesselMemo> MakePad(int lines) {
    auto memo = std::make_unique<WrenVcl::TTesselMemo>();
    memo->resize(800, 600);
    memo->show();
    std::u16string text;
    text.reserve(static_cast<std::size_t>(lines) * 82);
    for (int i = 0; i < lines; ++i)
        text.append(Line80(i)).append(u"\r\n");
    memo->SetText(text);
    memo->ScrollAtEnd();
    QApplication::processEvents();
    return memo;
}

void BM_AppendThenReadText(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        memo->Lines().Add(Line80(i++));
        const std::u16string& text = memo->Text();
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_AppendThenReadText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same after the user typed into the middle of the pad.
void BM_UserEditThenAppendThenReadText(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        memo->SetCaret(memo->Text().size() / 2);
        memo->InsertByUser(u"x", true);
        memo->Lines().Add(Line80(i++));
        benchmark::DoNotOptimize(memo->Text().data());
    }
}
BENCHMARK(BM_UserEditThenAppendThenReadText)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// The line-by-line duplicate test reads every line.
void BM_ReadEveryLine(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t total = 0;
        for (int i = 0; i < memo->Lines().Count(); ++i)
            total += memo->Lines()[i].size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadEveryLine)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Selecting a category loads its whole file into the pad.
void BM_SetWholeText(benchmark::State& state) {
    WrenVcl::TTesselMemo memo;
    memo.resize(800, 600);
    memo.show();
    std::u16string text;
    for (int i = 0; i < state.range(0); ++i)
        text.append(Line80(i)).append(u"\r\n");
    for (auto _ : state) {
        memo.SetText(text);
        state.PauseTiming();
        memo.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetWholeText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoveDuplicates(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    // Every second line repeats the one before it in capitals.
    std::u16string text;
    for (int i = 0; i < state.range(0); ++i) {
        const std::string number = std::to_string(i / 2);
        text.append(i % 2 ? u"ENTRY " : u"entry ");
        text.append(std::u16string(number.begin(), number.end())).append(u"\r\n");
    }
    for (auto _ : state) {
        state.PauseTiming();
        memo->SetText(text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(memo->RemoveDuplicates());
    }
}
BENCHMARK(BM_RemoveDuplicates)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
