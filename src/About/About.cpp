/*
 * Builds the about box in its constructor and opens two addresses through the desktop. The author,
 * mail address and host come from build settings; the last two are shown on labels and also joined
 * to a URL scheme when those labels are clicked, so text and target share one source. The OK
 * button and a close asked from outside end in the same handler.
 */
#include "About/About.h"

#include <QDesktopServices>
#include <QUrl>
#include <string>

#include "platform/forms/Pictures.h"
#include "platform/forms/Text.h"

using namespace orvo::forms;

// The constructor does not set this pointer. The video window's menu calls ShowModal through it,
// so it has to be assigned before that menu is used.
TOKBottomDlg* OKBottomDlg = nullptr;

namespace {

// Settings of the build; see this folder's CMakeLists.txt.
const std::string AuthorName = ORVO_AUTHOR_NAME;
const std::string AuthorMailAddress = ORVO_AUTHOR_MAIL;
const std::string SiteHost = ORVO_SITE_HOST;

TextFont LinkFont(bool underline) {
    QFont f = MakeFont("MS Sans Serif", 11);
    f.setUnderline(underline);
    return {f, clBlue};
}

// The address as the user sees it, whatever bytes the setting holds.
void OpenAddress(const std::string& address) {
    QDesktopServices::openUrl(QUrl(ToDisplay(address)));
}

}  // namespace

TOKBottomDlg::TOKBottomDlg() : Form(FormStyle::ToolWindow) {
    SetCaption("О программе");
    SetWidth(249);
    SetHeight(190);
    SetPosition(FormPosition::ScreenCenter);
    SetColor(clLightBlue);
    SetFont({MakeFont("MS Sans Serif", 11), clBlack});

    Bevel1 = new Bevel(this);
    Bevel1->SetBounds(8, 8, 233, 153);
    Image1 = new Image(this);
    Image1->SetBounds(16, 16, 33, 33);
    Image1->SetPicture(orvo::pictures::AboutIcon(devicePixelRatioF()));

    const TextFont maroon{MakeFont("MS Sans Serif", 11), clMaroon};
    Label1 = MakeLabel(this, 56, 16, "Orvo Player 0.9.0.0", {MakeFont("MS Sans Serif", 19, true), clMaroon});
    Label2 = MakeLabel(this, 48, 56, "Автор: " + AuthorName, maroon);
    Label4 = MakeLabel(this, 64, 72, AuthorMailAddress, LinkFont(false));
    Label4->OnClick = [this](QObject* s) { Label4Click(s); };
    Label3 = MakeLabel(this, 48, 88, "Сайты программы:", maroon);
    Label5 = MakeLabel(this, 64, 104, SiteHost, LinkFont(true));
    Label5->OnClick = [this](QObject* s) { Label5Click(s); };

    OKBtn = new Button(this);
    OKBtn->SetBounds(159, 164, 75, 25);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->OnClick = [this](QObject* s) { OKBtnClick(s); };
    // Without a close box, a close asked from outside is the box's "OK".
    OnCloseRequest = [this](QObject* s) { OKBtnClick(s); };
    SetActiveControl(OKBtn);
}

// The setting holds the bare host, as Label5 shows it; the scheme added here makes it a URL that
// the desktop hands to a browser.
void TOKBottomDlg::Label5Click(QObject*) { OpenAddress("http://" + SiteHost); }

void TOKBottomDlg::Label4Click(QObject*) { OpenAddress("mailto:" + AuthorMailAddress); }

void TOKBottomDlg::OKBtnClick(QObject*) { Close(); }
