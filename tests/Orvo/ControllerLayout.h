#pragma once
// The controller's commands as a user gives them, and the layouts of its
// controls that each command leaves, for the tests that play through the
// main window.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "platform/media/VideoSurface.h"
#include "support/AppHarness.h"
#include "support/FrameCode.h"

namespace orvo::test {

inline void Play() { Form1->Image3->Click(); }
inline void PauseToggle() { Form1->SpeedButton3->Click(); }
inline void Stop() { Form1->SpeedButton4->Click(); }
inline void SeekAt(int x) {
    orvo::forms::Dispatch([&] { Form1->Shape1MouseDown(Form1->Shape1, orvo::forms::MouseButton::Left, 0, x, 4); });
}
inline void Tick() { orvo::forms::Dispatch([] { Form1->Timer1Timer(Form1->Timer1); }); }

struct Layout {
    bool SB2, SB3, SB4, N3, N4, N5, N7, N15, Img3, Img4, Img5;
    std::string Status, N4Caption;
    bool Timer, SubtitleWindow;

    bool operator==(const Layout&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Layout& l) {
    return os << "SB2=" << l.SB2 << " SB3=" << l.SB3 << " SB4=" << l.SB4 << " N3=" << l.N3 << " N4=" << l.N4
              << " N5=" << l.N5 << " N7=" << l.N7 << " N15=" << l.N15 << " Image3=" << l.Img3
              << " Image4=" << l.Img4 << " Image5=" << l.Img5 << " Label2=" << l.Status
              << " N4caption=" << l.N4Caption << " Timer1=" << l.Timer << " Form6=" << l.SubtitleWindow;
}

inline Layout Current() {
    return {Form1->SpeedButton2->Enabled(), Form1->SpeedButton3->Enabled(), Form1->SpeedButton4->Enabled(),
            Form2->N3->Enabled(), Form2->N4->Enabled(), Form2->N5->Enabled(), Form2->N7->Enabled(),
            Form2->N15->Enabled(), Form1->Image3->Visible(), Form1->Image4->Visible(), Form1->Image5->Visible(),
            Form1->Label2->Caption(), Form2->N4->Caption(), Form1->Timer1->Enabled(), Form6->Visible()};
}

inline const Layout kAtStart{false, false, false, false, false, false, false, false, false, false, false,
                             "Стоп", "Пауза", false, false};
inline const Layout kStopped{true, false, false, true, false, false, true, true, true, false, false,
                             "Стоп", "Пауза", true, false};
inline const Layout kPlaying{false, true, true, false, true, true, true, true, false, true, true,
                             "Игра", "Пауза", true, false};

// The layouts as a later test meets them: the caption of N4 is whatever
// the last pause toggle left.
inline Layout Stopped() {
    Layout l = kStopped;
    l.N4Caption = Form2->N4->Caption();
    return l;
}

inline Layout Playing() {
    Layout l = kPlaying;
    l.N4Caption = Form2->N4->Caption();
    return l;
}

// Lets the real tick run, calling see just before each one, until see
// returns false; false when that did not come in time.
inline bool WatchTicks(const std::function<bool()>& see, int timeoutMs = 20000) {
    bool watching = true;
    const auto tick = Form1->Timer1->OnTimer;
    Form1->Timer1->OnTimer = [&](QObject* s) {
        if (watching) watching = see();
        tick(s);
    };
    const bool done = WaitUntil([&] { return !watching; }, timeoutMs);
    Form1->Timer1->OnTimer = tick;
    return done;
}

inline int ShownFrame() { return DecodeFrameNumber(Form1->MediaPlayer1->Surface()->Frame()); }

// Plays the last frames of clip: the tick that reads the end performs stop,
// the device stands at 0 showing the first frame, and the ticks after it
// leave it there.
inline void PlayToTheEndAndExpectTheRewind(const std::string& clip) {
    OpenFile(clip);
    ASSERT_GT(Form1->MediaLength, 0);
    const std::string atStart = "0/" + std::to_string(Form1->MediaLength);
    Play();
    Form6->Show();
    SeekAt(275);   // the last 3 %: frame 97 of 100
    ASSERT_TRUE(WaitUntil([] { return Form1->Label2->Caption() == "Стоп"; }));
    EXPECT_EQ(Current(), Stopped());
    EXPECT_EQ(Form1->MediaPlayer1->Position(), 0);
    EXPECT_EQ(Form1->MediaPlayer1->Mode(), orvo::MediaMode::Stopped);
    EXPECT_FALSE(Form6->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return Form1->Label1->Caption() == atStart; }));
    EXPECT_EQ(Form1->Shape2->Left(), 107);
    EXPECT_TRUE(WaitUntil([] { return ShownFrame() == 0; })) << "the surface shows " << ShownFrame();
    WaitTicks(3);
    EXPECT_EQ(Form1->Label1->Caption(), atStart);
    EXPECT_EQ(ShownFrame(), 0);
    EXPECT_EQ(Current(), Stopped());
    EXPECT_TRUE(Errors().empty());
}

}  // namespace orvo::test
