/*
 * Runs a level from the play button to the end panel. StartGame begins the countdown, which wakes
 * the AI fighters and enables drawing; a finished stroke then starts the player. RankUpdate,
 * running since OnStart, polls the fighters and calls Win once the player alone is left, while the
 * player's fall leads to GameOver. Both go through ShowEndPanel, which sets ended_: that flag
 * keeps the first result, freezes the rank and sends later coins straight to the savings.
 */
#include "match/UiManager.h"

#include <algorithm>
#include <climits>
#include <string>

#include "analytics/FBAnalytics.h"
#include "analytics/GA.h"
#include "core/engine/Engine.h"
#include "core/platform/Log.h"
#include "core/platform/Platform.h"
#include "core/scene/Scene.h"
#include "core/ui/UIText.h"
#include "fighters/AiCharacter.h"
#include "fighters/Character.h"
#include "fighters/PlayerCharacter.h"
#include "match/Wardrobe.h"
#include "sketching/UIDrawer.h"

const SceneInstance<UiManager> UiManager::singleton;
const SceneEvent<UiManager::Beats, UiManager::Beat> UiManager::onBeat;

namespace {
void SetText(const Ref<UIText>& label, const std::string& text) {
  if (label) label->text = text;
}
}  // namespace

int UiManager::Level(Platform& platform) { return platform.prefs.GetInt("level", 0); }

void UiManager::SetLevel(Platform& platform, int levelsWon) { platform.prefs.SetInt("level", std::max(levelsWon, 0)); }

void UiManager::OnStart() {
  // Shown one-based; computed wide so the largest stored count cannot wrap.
  Platform& platform = GetEngine().platform;
  SetText(levelText, "LEVEL " + std::to_string(static_cast<long long>(Level(platform)) + 1));
  singleton.Publish(*this);
  if (saveButon && !platform.InEditor()) saveButon->SetActive(false);
  // Finished strokes start the player, so the panel stays off until the countdown reaches "GO!".
  if (drawPanel) drawPanel->SetEnabled(false);
  Ref<UiManager> self(this);
  sketches_ = UIDrawer::onDrawFinish.In(GetScene()).Subscribe([self](std::vector<Vec2> points) {
    if (self) self->UiDrawerHook(std::move(points));
  });
  StartRoutine(RankUpdate());
}

void UiManager::OnCloned(const CloneMap& map) {
  map.Remap(KillText);
  map.Remap(RankText);
  map.Remap(NoteText);
  map.Remap(CountdownText);
  map.Remap(levelText);
  map.Remap(finalKillTxt);
  map.Remap(finalRankTxt);
  map.Remap(endTitleTxt);
  map.Remap(endButtonTxt);
  map.Remap(drawPanel);
  map.Remap(saveButon);
  map.Remap(playButton);
  map.Remap(GameOverPanel);
  map.Remap(player);
}

void UiManager::StartGame() {
  StartRoutine(countdown(CountdownText));
  if (GA* ga = GA::Instance.In(GetScene())) ga->OnStageStart(Level(GetEngine().platform));
  if (playButton) playButton->SetActive(false);
}

Routine UiManager::countdown(Ref<UIText> t) {
  SetText(t, "READY?");
  onBeat.In(GetScene()).Fire(Beat::Ready);
  co_await Wait::Seconds(0.5f);
  SetText(t, "GO!");
  for (AiCharacter* ai : GetScene().FindAll<AiCharacter>()) {
    Ref<AiCharacter> alive(ai);  // an earlier StartPlaying may have removed it
    if (alive) alive->StartPlaying();
  }
  if (drawPanel) drawPanel->SetEnabled(true);
  onBeat.In(GetScene()).Fire(Beat::Go);
  co_await Wait::Seconds(1.0f);
  SetText(t, "");
}

// The stroke's points are not used here; each finished stroke calls StartPlayer, not just the
// first.
void UiManager::UiDrawerHook(std::vector<Vec2>) {
  if (player) player->StartPlayer();
}

// Remembers the last count read, so the kill texts keep their number after the player's fighter is
// gone.
int UiManager::PlayerKills() {
  if (player) lastPlayerKills_ = player->killCount();
  return lastPlayerKills_;
}

Routine UiManager::RankUpdate() {
  for (;;) {
    co_await Wait::Seconds(0.25f);
    int r = FindRank();
    // GameOver sets finalRank by place, and a later poll by kills must not overwrite it.
    if (!ended_) finalRank = r;
    // Once the level is over the display keeps the rank the end panel shows.
    SetText(RankText, "RANK " + std::to_string(ended_ ? finalRank : r));
    SetText(KillText, "KILLS " + std::to_string(PlayerKills()));
    // Relies on FindRank having refilled chars in this same pass. After a loss the loop keeps
    // polling, and Win's own check of ended_ keeps the result.
    if (chars.size() == 1 && player && chars[0].Get() == static_cast<Character*>(player.Get())) {
      Win();
      co_return;
    }
  }
}

// Ranks by kills, most first, and leaves the fighters found in chars for RankUpdate. With kills 5,
// 3 and 0 and the player on 3, the rank is 2; without a player it is 0.
int UiManager::FindRank() {
  chars.clear();
  for (Character* c : GetScene().FindAll<Character>()) chars.emplace_back(c);
  // Not stable: fighters with equal kills end up in no defined order.
  std::sort(chars.begin(), chars.end(),
            [](const Ref<Character>& a, const Ref<Character>& b) { return a->killCount() < b->killCount(); });
  std::reverse(chars.begin(), chars.end());
  if (!player) return 0;
  const Character* me = player.Get();
  for (size_t i = 0; i < chars.size(); ++i)
    if (chars[i].Get() == me) return static_cast<int>(i) + 1;
  return 0;
}

// Place by survival, not kills: three other fighters still in the scene make the player fourth,
// none makes the player first.
int UiManager::PlayerPlace() const {
  int standing = 0;
  const Character* me = player.Get();
  for (Character* c : GetScene().FindAll<Character>())
    if (c != me) ++standing;
  return standing + 1;
}

void UiManager::ShowEndPanel(bool won) {
  // From here on AddMoney deposits what it adds. With 40 on the counter, 40 is deposited below,
  // and 5 landing later adds just those 5.
  ended_ = true;
  if (drawPanel) drawPanel->Node().SetActive(false);
  SetText(endTitleTxt, won ? kWonTitle : kLostTitle);
  SetText(endButtonTxt, won ? kWonButton : kLostButton);
  // What the counter shows goes to the saved coins (the panel comes up
  // once); coins still in flight follow as they land (AddMoney).
  Wardrobe(GetEngine().platform.prefs).Deposit(money);
  SetText(finalKillTxt, "KILL\n" + std::to_string(PlayerKills()));
  SetText(finalRankTxt, "RANK\n" + std::to_string(finalRank));
  if (GameOverPanel) GameOverPanel->SetActive(true);
  Log::Info(std::string("Level over: ") + (won ? kWonTitle : kLostTitle));
}

void UiManager::Win() {
  // The first result stands: a win after a loss, or a loss after a win, changes nothing.
  if (ended_) return;
  ShowEndPanel(true);
  Platform& platform = GetEngine().platform;
  // Read before the increment, so analytics get the zero-based level just played: 4 when the label
  // said "LEVEL 5".
  int level = Level(platform);
  if (GA* ga = GA::Instance.In(GetScene())) ga->OnStageComple(level);
  if (FBAnalytics* fb = FBAnalytics::Instance.In(GetScene()))
    fb->LogAchievedLevelEvent("level_ " + std::to_string(level));
  // The counter stops at the largest value instead of wrapping to negative.
  if (level == INT_MAX) Log::Warning("The level counter is at its largest value (" + std::to_string(level) + ") and stays there");
  platform.prefs.SetInt("level", level == INT_MAX ? INT_MAX : level + 1);
  // Fired after the new count is stored, so a listener that reads the level sees the next one.
  onBeat.In(GetScene()).Fire(Beat::Won);
}

void UiManager::GameOver() {
  if (ended_) return;
  // Fighters that fell in the same step are already on their way out and
  // count as down.
  finalRank = PlayerPlace();
  // Prints finalRank, so the place has to be set before this call.
  ShowEndPanel(false);
  onBeat.In(GetScene()).Fire(Beat::Lost);
}

// Other fighters' falls need no action here; RankUpdate notices them at its next poll.
void UiManager::FighterFell(Character& fighter) {
  if (dynamic_cast<PlayerCharacter*>(&fighter)) GameOver();
}

void UiManager::AddMoney(int quantity) {
  long long sum = static_cast<long long>(money) + quantity;
  const int before = money;
  money = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
  // Deposits the change after clamping, so savings follow the counter: with it already at INT_MAX,
  // 10 more coins deposit 0.
  if (ended_) Wardrobe(GetEngine().platform.prefs).Deposit(money - before);
  SetText(NoteText, std::to_string(money));
  SetText(KillText, "KILLS " + std::to_string(PlayerKills()));
}

void UiManager::Restart() { GetScene().Load(0); }
