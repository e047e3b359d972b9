#include "Orvo/CueTiming.h"

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "common/Decimal.h"
#include "common/Errors.h"
#include "common/Geometry.h"
#include "platform/forms/Dispatch.h"

namespace {

// A bad cue would fail on every tick, since CueIndex never moves past it.
bool cueErrorReported = false;

}  // namespace

void ResetCueErrorReport() { cueErrorReported = false; }

void CueStep(int position) {
    if (!Form5->SubtitlesOn) return;
    position -= Form5->CueDelayUnits();
    if (CueIndex >= Form5->ListBox2->Count()) return;
    int start, end;
    try {
        start = orvo::StrToInt(Form5->ListBox2->Items(CueIndex));
        end = orvo::StrToInt(Form5->ListBox3->Items(CueIndex));
    } catch (const orvo::EConvertError&) {
        if (cueErrorReported) {
            ++CueIndex;
            return;
        }
        // Another box is up: report this one on a later tick.
        if (orvo::forms::ErrorBoxesUp() > 0) return;
        cueErrorReported = true;
        throw;
    }
    std::string_view text;
    if (position >= start) text = Form5->ListBox4->Items(CueIndex);
    if (position >= end) {
        text = {};
        ++CueIndex;
    }
    ShowCueText(text);
}

void ShowCueText(std::string_view text) {
    Form6->ShowCue(text);
    Form6->SetWidth(Form6->Label1->Width());
    Form6->SetHeight(Form6->Label1->Height());
    if (Form5->CheckBox1->Checked()) {
        // Counted from the video window's corner, on whichever monitor it is.
        Form6->SetTop(Form2->Top() + Form2->Height() - Form6->Height());
        Form6->SetLeft(Form2->Left() + orvo::TruncDiv(Form2->Width() - Form6->Width(), 2));
    }
}

std::optional<int> ResyncCueIndex(int position) {
    position -= Form5->CueDelayUnits();
    for (int i = 0; i < Form5->ListBox3->Count(); ++i)
        if (orvo::StrToInt(Form5->ListBox3->Items(i)) >= position) return i;
    return std::nullopt;
}
