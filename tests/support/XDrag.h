#pragma once
// Files dragged by the pointer (XTEST) out of another program's window,
// drag_source (ORVO_DRAG_SOURCE), and dropped on ours over XDND, as a user
// drops them from a file manager.
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProgram.h"
#include "support/GuiTest.h"
#include "support/XPointer.h"

namespace orvo::test {

// The source's window lies in the screen's lower right corner, clear of
// the player's windows.
inline const QPoint kSourceAt(900, 660);
inline const QPoint kSourceCentre = kSourceAt + QPoint(45, 35);

// Drags the files from the drag source to the point and drops them there.
// Returns what the source was told the drop did ("copy", or "none" for a
// refused drop), or what went wrong. A window that takes no drag events at
// all (one a modal dialog blocks) cannot tell when the drag is over it: then
// the drag passes over a window of ours that does (via) on its way.
inline std::string DragAndDrop(const std::vector<std::string>& files, QPoint to, std::optional<QPoint> via = {}) {
    QStringList args{QString::number(kSourceAt.x()), QString::number(kSourceAt.y())};
    for (const auto& f : files) args << QString::fromStdString(f);
    ChildProgram source(QStringLiteral(ORVO_DRAG_SOURCE), args);
    QProcess& p = source.process;
    const auto line = [&p](const char* expected) {
        return WaitFor([&] {
            while (p.canReadLine())
                if (p.readLine().trimmed() == expected) return true;
            p.waitForReadyRead(10);
            return false;
        });
    };
    if (!line("ready")) return "the source did not come on screen";
    if (XMoveTo(kSourceCentre) != 0 || XDo({"mousedown", "1"}) != 0) return "no press";
    if (!line("dragging")) {
        XDo({"mouseup", "1"});
        return "the source started no drag";
    }
    // Across the screen in steps, as a hand moves, until the target has been
    // told the drag is over it.
    SeenPointer& seen = SeenPointer::Get();
    // XDND answers each position before the next: a little nudge at the
    // target makes sure the last one the program was told of is there.
    const auto reach = [&](QPoint from, QPoint target) {
        seen.lastDrag = {-1, -1};
        for (int i = 1; i <= 8; ++i) XMoveTo(from + (target - from) * i / 8);
        return WaitFor([&] {
            if ((seen.lastDrag - target).manhattanLength() <= 1) return true;
            XMoveTo(QCursor::pos() == target ? target + QPoint(1, 0) : target);
            return false;
        });
    };
    bool over = false;
    if (via) {
        over = reach(kSourceCentre, *via);
        for (int i = 1; i <= 8; ++i) XMoveTo(*via + (to - *via) * i / 8);
    } else {
        over = reach(kSourceCentre, to);
    }
    // The program's answer to that position goes out before the release.
    QGuiApplication::sync();
    const int dropsBefore = seen.drops;
    XDo({"mouseup", "1"});
    if (!over) return "the drag never reached the target";
    QByteArray answer;
    WaitFor([&] {
        p.waitForReadyRead(10);
        while (p.canReadLine()) answer = p.readLine().trimmed();
        return !answer.isEmpty();
    });
    // A drop the target accepted has been handled by then; a refused one never comes.
    if (answer != "none") WaitFor([&] { return seen.drops > dropsBefore; });
    p.write("\n");
    p.closeWriteChannel();
    EXPECT_TRUE(source.EndsWell());
    return answer.toStdString();
}

}  // namespace orvo::test
