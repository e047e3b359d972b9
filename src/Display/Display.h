#pragma once
// The video window: a borderless black window whose panel the media device
// draws into, and the command menu shared by all playback windows.
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menu.h"

#include <functional>
#include <string>
#include <vector>

class TForm2 : public orvo::forms::Form {
public:
    TForm2();

    // The media device draws the picture into it; a click toggles pause and
    // brings a shown subtitle window to the front.
    orvo::forms::Panel* Panel1;
    // The command menu, also the popup menu of the main and subtitle windows.
    orvo::forms::PopupMenu* PopupMenu1;
    // The menu's items, by caption (menu order: N11 N12 N1 N14 N15 [N16 N17
    // N18] N2 N3 N4 N5 N6 N7 N8 N13 N9 N10):
    //   N1  "Основная форма" (Ctrl+M): brings the main window to the front
    //   N2, N6, N8, N12, N17: separator lines
    //   N3  "Старт" (Ctrl+S): play
    //   N4  "Пауза" / "Дальше" (Ctrl+P): pause toggle
    //   N5  "Стоп" (Ctrl+R): stop
    //   N7  "Во весь экран" (F11): full-screen toggle
    //   N9  "О программе": the about box
    //   N10 "Выход": closes the main window, ending the program
    //   N11 "Открыть" (Ctrl+O): the open dialog
    //   N13 "О файле": the file information dialog
    //   N14 "Список воспоизведения": the playlist
    //   N15 "Субтитры": submenu of N16 to N18, enabled by the first open
    //   N16 "Установка": the subtitle settings dialog
    //   N18 "Спрятать/Показать": flips the subtitle switch and the subtitle window
    orvo::forms::MenuItem *N1, *N2, *N3, *N4, *N5, *N6, *N7, *N8, *N9, *N10, *N11, *N12, *N13,
        *N14, *N15, *N16, *N17, *N18;
    // "Звук", after N15: the open film's sound tracks, enabled with two or more.
    orvo::forms::MenuItem* N19;

    // The open film's own tracks in the menu: under N15, after N18, a
    // separator, "Нет" and one item a track; under N19 one item a track.
    // Choosing one calls chosen with its place in the list (-1 for "Нет").
    // A list the same as the one shown keeps its items.
    using TrackChosen = std::function<void(QObject* Sender, int place)>;
    void ListSubtitleTracks(const std::vector<std::string>& captions, TrackChosen chosen);
    void ListSoundTracks(const std::vector<std::string>& captions, TrackChosen chosen);
    // The check beside the chosen one (-1: "Нет"; for sound, none).
    void CheckSubtitleTrack(int place);
    void CheckSoundTrack(int place);

    void DisplayClick(QObject* Sender);
    void Panel1Click(QObject* Sender);
    void N1Click(QObject* Sender);
    void N3Click(QObject* Sender);
    void N4Click(QObject* Sender);
    void N5Click(QObject* Sender);
    void N7Click(QObject* Sender);
    void N9Click(QObject* Sender);
    void N10Click(QObject* Sender);
    void N11Click(QObject* Sender);
    void N13Click(QObject* Sender);
    void N14Click(QObject* Sender);
    void N16Click(QObject* Sender);
    void N18Click(QObject* Sender);

    // The full-screen layout over the monitor, the picture fitted to it.
    void EnterFullScreen(const QRect& monitor);

private:
    void BuildMenu();
    void LeaveFullScreen();
    void FormMonitorsChanged(QObject* Sender);

    void CheckOne(orvo::forms::MenuItem* menu, int from, int place);
    void AddTrackItems(orvo::forms::MenuItem* menu, const std::vector<std::string>& captions, bool withNone,
                       const TrackChosen* chosen);

    std::vector<std::string> subtitleCaptions_, soundCaptions_;
    TrackChosen subtitleChosen_, soundChosen_;
    // The monitor the last full-screen layout covered.
    QRect fullScreenOn_;
};

extern TForm2* Form2;
