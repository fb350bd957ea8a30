// The pad's view at a million lines: a key typed at the first row, a page down, selecting all and
// then extending the selection by a row, each from the key event until the rows in view are
// painted again, and a screen reader's question for the row at an offset. None may depend on the
// pad's size. On an X server (QT_QPA_PLATFORM=xcb) selecting also publishes the primary
// selection.
#include "WrenVcl.Visual.Memo.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<WrenVcl::TTesselMemo> MakePad(int lines) {
    auto memo = std::make_unique<WrenVcl::TTesselMemo>();
    memo->resize(800, 600);
    memo->show();
    std::u16string text;
    text.reserve(static_cast<std::size_t>(lines) * 82);
    for (int i = 0; i < lines; ++i) {
        std::u16string line(80, u'a' + static_cast<char16_t>(i % 26));
        text.append(line).append(u"\r\n");
    }
    memo->SetText(std::move(text));
    memo->setFocus();
    QApplication::processEvents();
    return memo;
}

void Press(QWidget* target, int key, const QString& text = {},
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Typing and taking it back in turns at the start of the first row, which moves every later row.
void BM_KeystrokeAtFirstRow(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    memo->SetCaret(0);
    QApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            Press(memo.get(), Qt::Key_Backspace);
        else
            Press(memo.get(), Qt::Key_X, QStringLiteral("x"));
        typed = !typed;
        memo->viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeystrokeAtFirstRow)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PageDown(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    memo->SetCaret(0);
    QApplication::processEvents();
    for (auto _ : state) {
        if (memo->CaretOffset() == memo->Text().size()) {
            state.PauseTiming();
            memo->SetCaret(0);
            memo->EnsureCaretVisible();
            state.ResumeTiming();
        }
        Press(memo.get(), Qt::Key_PageDown);
        memo->viewport()->repaint();
    }
}
BENCHMARK(BM_PageDown)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        memo->SetCaret(0);
        QApplication::processEvents();
        state.ResumeTiming();
        Press(memo.get(), Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
        memo->viewport()->repaint();
    }
}
BENCHMARK(BM_SelectAll)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ShiftUpAfterSelectAll(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        memo->SelectAllText();
        QApplication::processEvents();
        state.ResumeTiming();
        Press(memo.get(), Qt::Key_Up, {}, Qt::ShiftModifier);
        memo->viewport()->repaint();
    }
}
BENCHMARK(BM_ShiftUpAfterSelectAll)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What a screen reader asks when it reads the row at the caret: the row in the middle of the pad.
void BM_AccessibleRowAtOffset(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    QAccessibleTextInterface* text =
        QAccessible::queryAccessibleInterface(memo.get())->textInterface();
    const int middle = static_cast<int>(memo->Model().Length() / 2);
    for (auto _ : state) {
        int start = 0;
        int end = 0;
        benchmark::DoNotOptimize(
            text->textAtOffset(middle, QAccessible::LineBoundary, &start, &end));
    }
}
BENCHMARK(BM_AccessibleRowAtOffset)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
