// The pad's view at a million lines: a key typed at the first row, a line break typed there and
// taken back, a page down, selecting all and then extending the selection by a row, each from the
// key event until the rows in view are painted again; a capture after a key typed at the first
// row, until the events it posted are handled; a key typed in the first of a screen full of rows
// 12,000 characters long; and a screen reader's question for the row at an offset. None may
// depend on the pad's size. On an X server (QT_QPA_PLATFORM=xcb) selecting also publishes the
// primary selection.
#include "WrenVcl.Visual.Memo.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<WrenVcl::TTesselMemo> MakePad(int lines, std::size_t lineLength = 80) {
    auto memo = std::make_unique<WrenVcl::TTesselMemo>();
    memo->resize(800, 600);
    memo->show();
    std::u16string text;
    text.reserve(static_cast<std::size_t>(lines) * (lineLength + 2));
    for (int i = 0; i < lines; ++i) {
        std::u16string line(lineLength, u'a' + static_cast<char16_t>(i % 26));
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

// Typing Key and taking it back with Backspace in turns at Caret in Memo: each iteration is one
// key, from its event until the view is painted again.
void TypeAndTakeBack(benchmark::State& state, WrenVcl::TTesselMemo& memo, int caret, int key,
                     const QString& text) {
    memo.SetCaret(caret);
    QApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            Press(&memo, Qt::Key_Backspace);
        else
            Press(&memo, key, text);
        typed = !typed;
        memo.viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations());
}

// At the start of the first row, which moves every later row.
void BM_KeystrokeAtFirstRow(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    TypeAndTakeBack(state, *memo, 0, Qt::Key_X, QStringLiteral("x"));
}
BENCHMARK(BM_KeystrokeAtFirstRow)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A line break typed in the first row and joined again with Backspace: every later row moves
// down and up a row.
void BM_LineBreakAtFirstRow(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    TypeAndTakeBack(state, *memo, 5, Qt::Key_Return, QStringLiteral("\r"));
}
BENCHMARK(BM_LineBreakAtFirstRow)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Rows of 12,000 characters, more than a screen of them: a key typed in the first row, near its
// start, which is in view.
void BM_KeystrokeInLongRows(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)), 12000);
    TypeAndTakeBack(state, *memo, 5, Qt::Key_X, QStringLiteral("x"));
}
BENCHMARK(BM_KeystrokeInLongRows)->Arg(100)->Unit(benchmark::kMillisecond);

// A key typed at the first row, then a capture added at the end as the window adds it, until
// the events that posted are handled (a repaint only when the capture's row is in view). The
// caret stays at the top, as it does while the user edits there.
void BM_CaptureAfterKeyAtFirstRow(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    memo->SetCaret(0);
    QApplication::processEvents();
    int serial = 0;
    for (auto _ : state) {
        Press(memo.get(), Qt::Key_X, QStringLiteral("x"));
        memo->viewport()->repaint();
        const std::string line = "capture " + std::to_string(++serial);
        memo->Lines().Add(std::u16string(line.begin(), line.end()));
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CaptureAfterKeyAtFirstRow)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PageDown(benchmark::State& state) {
    auto memo = MakePad(static_cast<int>(state.range(0)));
    memo->SetCaret(0);
    QApplication::processEvents();
    for (auto _ : state) {
        if (memo->CaretOffset() == memo->Model().Length()) {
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
