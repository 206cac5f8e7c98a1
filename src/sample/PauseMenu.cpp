/*
 * Holds the pause as one flag plus the time scale to go back to. Pause and Resume each do nothing
 * when already in the state they lead to, which keeps the saved scale right, and ShowMenu swaps
 * the menu with what it hides.
 */
#include "sample/PauseMenu.h"

#include "platform/core/Time.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"

namespace tumble {

void PauseMenu::Start() { ShowMenu(false); }

void PauseMenu::Update() {
  // Polled per frame rather than per physics step, so the same button can close the menu while
  // physics stands still.
  if (!pauseButton.empty() && Input::GetButtonDown(pauseButton)) TogglePause();
}

void PauseMenu::OnDisable() {
  // The scale is touched only if this menu set it to 0.
  if (paused) Time::timeScale = scaleBeforePause;
  paused = false;
}

void PauseMenu::Pause() {
  // A second Pause would save the 0 set by the first, and Resume would then leave the game frozen.
  if (paused) return;
  paused = true;
  // Has to be read before the next line overwrites it: a game at 0.3 goes back to 0.3.
  scaleBeforePause = Time::timeScale;
  Time::timeScale = 0.0f;
  ShowMenu(true);
  Cursor::SetLockState(CursorLockMode::None);
  Cursor::SetVisible(true);
}

void PauseMenu::Resume() {
  // Without a pause, the saved scale may be out of date and must not be applied.
  if (!paused) return;
  paused = false;
  Time::timeScale = scaleBeforePause;
  ShowMenu(false);
  if (lockCursorOnResume) {
    Cursor::SetLockState(CursorLockMode::Locked);
    Cursor::SetVisible(false);
  }
}

void PauseMenu::TogglePause() {
  if (paused) {
    Resume();
  } else {
    Pause();
  }
}

void PauseMenu::ShowMenu(bool show) {
  if (menu) menu->SetActive(show);
  for (const Ref<GameObject>& hidden : hideWhilePaused) hidden->SetActive(!show);
}

void PauseMenu::Reflect(TypeBuilder<PauseMenu>& t) {
  t.Field("menu", &PauseMenu::menu)
      .Field("hideWhilePaused", &PauseMenu::hideWhilePaused)
      .Field("pauseButton", &PauseMenu::pauseButton)
      .Field("lockCursorOnResume", &PauseMenu::lockCursorOnResume);
  t.State("paused", &PauseMenu::paused).State("scaleBeforePause", &PauseMenu::scaleBeforePause);
  t.Operation("Pause", &PauseMenu::Pause).Operation("Resume", &PauseMenu::Resume).Operation("TogglePause", &PauseMenu::TogglePause);
}

}  // namespace tumble
