// The game in a browser tab. The browser owns the loop: every animation frame it calls Tick,
// which runs as many 1/60 s game frames as real time has asked for (none on some frames of a
// 120 Hz display, two now and then at 90 Hz), so leg growth, which moves once per game frame,
// keeps the pace of the 60 frames per second the race manager asks for on any display.
//
// Saved progress is the native SQLite store on a folder that web/pre.js mounts on IndexedDB and
// fills before main runs. Files there live in memory until the page copies them to IndexedDB
// (FS.syncfs), so the copy is made at the store's calm moments and whenever a write happened
// outside a race: after each race, after a purchase, after a chest. In a race the copy waits
// kRaceSyncSeconds after the last one, which bounds what a killed tab loses of a race's track
// coins; the copy runs between frames and costs the frame little.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "app/composition.h"
#include "app/web.h"
#include "audio/web_audio.h"
#include "content/game.h"
#include "core/saved_progress.h"
#include "data/data_node.h"
#include "headless/autopilot.h"
#include "headless/race_driver.h"
#include "headless/report.h"
#include "platform/haptics.h"
#include "platform/settings_store.h"
#include "race/game_manager.h"
#include "race/player_script.h"
#include "render/canvas.h"
#include "render/window.h"
#include "sdk/ads/simulated_ad_networks.h"

namespace stilts {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// Animation frames jitter by a millisecond or so around the display period; without slack a
// 60 Hz display would alternate zero and two game frames.
constexpr double kSlackSeconds = 0.002;
// A slow animation frame is made up over the next few, so game time keeps real time down to
// four animation frames a second (a game frame that is not drawn costs well under a
// millisecond). A gap longer than kStallSeconds (a hidden tab, a long garbage collection) is a
// stall: the game goes on from where it was instead of running a burst nobody sees.
constexpr double kStallSeconds = 0.25;
constexpr int kMaxFramesPerTick = 15;  // kStallSeconds of game frames
constexpr const char* kDataDir = "/data";
constexpr double kRaceSyncSeconds = 2.0;

// Why the game cannot start, on the page and in the console.
void ReportFatal(const char* why) {
  std::fprintf(stderr, "stilts: %s\n", why);
  EM_ASM(
      {
        if (Module.onFatal) Module.onFatal(UTF8ToString($0));
      },
      why);
}

// Notes when a step of start-up ended, beside web/pre.js's own (the measuring script reports them).
void MarkStartUp(const char* step) {
  EM_ASM(
      {
        if (Module.stiltsStartUp) Module.stiltsStartUp[UTF8ToString($0)] = performance.now();
      },
      step);
}

// The store the game writes, passing everything to the SQLite store and noting that IndexedDB
// is behind until the next copy.
class BrowserStore final : public SettingsStore {
 public:
  explicit BrowserStore(std::unique_ptr<SettingsStore> inner) : inner_(std::move(inner)) {}

  int32_t GetInt(std::string_view key, int32_t d) const override { return inner_->GetInt(key, d); }
  std::string GetString(std::string_view key, std::string_view d) const override {
    return inner_->GetString(key, d);
  }
  void SetInt(std::string_view key, int32_t value) override {
    inner_->SetInt(key, value);
    behind_ = true;
  }
  void SetString(std::string_view key, std::string_view value) override {
    inner_->SetString(key, value);
    behind_ = true;
  }
  bool HasKey(std::string_view key) const override { return inner_->HasKey(key); }
  // A calm moment: fold the write-ahead log in, then copy the folder out (after the action's
  // commit when inside one: a copy of half an action is no better than a crash).
  void Save() override {
    inner_->Save();
    behind_ = true;
    if (depth_ == 0)
      Sync();
    else
      syncAfterCommit_ = true;
  }
  void BeginTransaction() override {
    inner_->BeginTransaction();
    ++depth_;
  }
  void CommitTransaction() override {
    --depth_;
    inner_->CommitTransaction();
    if (depth_ == 0 && std::exchange(syncAfterCommit_, false)) Sync();
  }
  void RollbackTransaction() noexcept override {
    --depth_;
    inner_->RollbackTransaction();
    if (depth_ == 0) syncAfterCommit_ = false;
  }

  bool behind() const { return behind_; }
  int syncs() const { return syncs_; }

  // Starts the copy to IndexedDB; the page queues a second copy behind one still running.
  void Sync() {
    if (!behind_) return;
    behind_ = false;
    ++syncs_;
    EM_ASM({
      if (Module.stiltsSync) Module.stiltsSync();
    });
  }

 private:
  std::unique_ptr<SettingsStore> inner_;
  bool behind_ = false;
  int syncs_ = 0;
  int depth_ = 0;
  bool syncAfterCommit_ = false;
};

// The phone's vibrator. Each moment has a pattern short enough to feel like a tap, not a buzz;
// the same moment again within kRepeatMs (a contact flickering) stays still.
class BrowserHaptics final : public Haptics {
 public:
  explicit BrowserHaptics(bool on) : on_(on) {}

  void Pulse(Haptic moment) override {
    const int i = static_cast<int>(moment);
    if (!on_ || i < 0 || i >= static_cast<int>(Haptic::Count)) return;
    const double now = emscripten_get_now();
    if (last_[i] > 0 && now - last_[i] < kRepeatMs) return;
    last_[i] = now;
    // Milliseconds on, off, on…; one row per Haptic.
    static constexpr int kPatterns[][3] = {
        {18, 40, 18},  // perfect start: a double tick
        {45, 0, 0},    // wall hit
        {25, 0, 0},    // boost
        {30, 60, 50},  // finish
        {35, 0, 0},    // chest
        {10, 0, 0},    // clean duck: the lightest tick
    };
    static_assert(std::size(kPatterns) == static_cast<size_t>(Haptic::Count));
    const int* p = kPatterns[i];
    EM_ASM(
        {
          if (navigator.vibrate)
            navigator.vibrate([ $0, $1, $2 ].filter(function(v) { return v > 0; }));
        },
        p[0], p[1], p[2]);
  }
  void SetOn(bool on) override { on_ = on; }
  bool on() const override { return on_; }

 private:
  static constexpr double kRepeatMs = 250;
  bool on_;
  double last_[static_cast<int>(Haptic::Count)] = {};
};

struct WebGame {
  std::unique_ptr<World> world;
  std::unique_ptr<render::Window> window;
  BrowserStore* store = nullptr;
  audio::WebAudio* audio = nullptr;
  bool audioPending = true;  // sounds still to synthesise, one a frame after the first
  std::unique_ptr<Autopilot> pilot;
  std::unique_ptr<RaceDriver> driver;
  Ref<PlayerScript> player;

  double lastTick = -1;
  double owed = 0;            // real time not yet run as game frames, in seconds
  double stalledSeconds = 0;  // real time given up to stalls, never run as game frames
  double lastSyncMs = 0;
  long frames = 0;
  int races = 0;
  // Wall time of the game frames that were drawn (logic, physics and the WebGL calls).
  double frameMsSum = 0, frameMsMax = 0;
  long frameMsCount = 0;
  long long drawCallsSum = 0;  // over the drawn frames: the scene's, the sky's and the UI's
  int drawCallsMax = 0;
  double tickIntervalMs = 0;  // smoothed time between animation frames
  std::string stateText;
  std::string open;  // the screen still to open

  PlayerScript* Player() {
    if (!player.get())
      if (GameObject* o = world->FindWithTag("Player")) player = o->GetComponent<PlayerScript>();
    return player.get();
  }

  bool Racing() {
    GameManager* gm = GameManager::Instance(*world);
    PlayerScript* p = Player();
    return gm && gm->onPlay && p && !p->finished;
  }

  void Tick() {
    double now = emscripten_get_now();
    if (lastTick < 0) lastTick = now - kFrameSeconds * 1000.0;
    double elapsed = (now - lastTick) / 1000.0;
    tickIntervalMs =
        tickIntervalMs > 0 ? tickIntervalMs * 0.95 + (now - lastTick) * 0.05 : now - lastTick;
    lastTick = now;
    if (elapsed > kStallSeconds) {
      stalledSeconds += elapsed - kFrameSeconds;
      elapsed = kFrameSeconds;
    }
    owed += elapsed;

    int n = 0;
    while (owed + kSlackSeconds >= kFrameSeconds && n < kMaxFramesPerTick) {
      owed -= kFrameSeconds;
      ++n;
    }
    // What the cap left over is owed to the next animation frames, not dropped.
    stalledSeconds += std::max(0.0, owed - kStallSeconds);
    owed = std::clamp(owed, -kSlackSeconds, kStallSeconds);
    if (!open.empty() && OpenScreen(*world, open)) open.clear();
    for (int i = 0; i < n; ++i) {
      bool drawn = i == n - 1;  // only the last frame of a tick reaches the screen
      world->SetFrameRenderer(drawn ? window.get() : nullptr);
      double t0 = emscripten_get_now();
      world->Frame(static_cast<float>(kFrameSeconds));
      if (drawn) {
        int calls = window->lastFrameTimings().drawCalls;
        drawCallsSum += calls;
        drawCallsMax = std::max(drawCallsMax, calls);
        double ms = emscripten_get_now() - t0;
        frameMsSum += ms;
        frameMsMax = std::max(frameMsMax, ms);
        ++frameMsCount;
      }
      if (++frames == 1) {
        EM_ASM({
          if (Module.onFirstFrame) Module.onFirstFrame();
        });
        if (!DataReadable()) return;
      }
    }
    if (audio && audioPending && frames > 0) audioPending = audio->Prepare();
    if (store->behind() && (!Racing() || now - lastSyncMs > kRaceSyncSeconds * 1000.0)) {
      store->Sync();
      lastSyncMs = now;
    }
  }

  // A broken data file stops the game before any play, as SetUpGame would have: checked once
  // the first frame is out, since reading every level costs it tens of milliseconds.
  bool DataReadable() {
    try {
      ValidateGameData(DefaultAssetDir());
      return true;
    } catch (const std::exception& e) {
      ReportFatal(e.what());
      emscripten_cancel_main_loop();
      return false;
    }
  }

  // Letters and digits pass; anything a JSON string would need escaped reads as '_'.
  static std::string JsonSafe(std::string s) {
    for (char& c : s)
      if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    return s;
  }

  std::string State() {
    char buf[1100];
    PlayerScript* p = Player();
    GameManager* gm = GameManager::Instance(*world);
    std::snprintf(buf, sizeof buf,
                  "{\"frames\":%ld,\"scene\":\"%s\",\"onPlay\":%s,\"finished\":%s,"
                  "\"legSize\":%.4f,\"coins\":%d,\"gameCoins\":%d,\"syncs\":%d,\"behind\":%s,"
                  "\"width\":%d,\"height\":%d,\"frameMsMean\":%.3f,\"frameMsMax\":%.3f,"
                  "\"tickMs\":%.3f,\"races\":%d,\"time\":%.3f,\"drawn\":%ld,\"frameMsSum\":%.3f,"
                  "\"paused\":%s,\"stalled\":%.3f,\"owed\":%.4f,\"playerName\":\"%s\","
                  "\"drawCallsSum\":%lld,\"drawCallsMax\":%d,\"perfectNow\":%s}",
                  frames, world->activeScene().c_str(), gm && gm->onPlay ? "true" : "false",
                  p && p->finished ? "true" : "false", p ? p->size : 0.0f,
                  store->GetInt(keys::CoinCount, 0), gm ? gm->coinCount : 0, store->syncs(),
                  store->behind() ? "true" : "false", window->width(), window->height(),
                  frameMsCount ? frameMsSum / frameMsCount : 0.0, frameMsMax, tickIntervalMs,
                  driver ? driver->completedRaces() : 0, world->time().time, frameMsCount,
                  frameMsSum, world->paused() ? "true" : "false", stalledSeconds, owed,
                  JsonSafe(p ? p->playerName : "").c_str(), drawCallsSum, drawCallsMax,
                  gm && gm->isPerfectStart ? "true" : "false");
    std::string out(buf);
    out.pop_back();
    if (p && gm) out += RaceMoments(*gm, *p);
    return out + "}";
  }

  // The race's moments as the player reads them: the place banner, the finish bonus with the
  // block under the racer, and the standings rows.
  static std::string RaceMoments(const GameManager& gm, const PlayerScript& p) {
    auto shown = [](const Ref<UiText>& t) {
      return t && t->gameObject().activeInHierarchy() ? JsonSafe(t->text) : std::string();
    };
    const Vec3 at = p.transform().position();
    const GameObject* block = FinishBlockAt(gm, at.z);
    std::string under = block && at.y > block->transform().position().y
                            ? MultiplierText(block->transform().localScale().y)
                            : "";
    std::string rows;
    for (const Ref<UiText>& r : gm.rankTexts)
      rows += (rows.empty() ? "\"" : ",\"") + JsonSafe(r ? r->text : "") + "\"";
    return ",\"place\":\"" + shown(p.placeBanner) + "\",\"bonus\":\"" +
           shown(p.coinRewardCountText) + "\",\"bonusCoins\":\"" + shown(p.coinRewardCoinsText) +
           "\",\"under\":\"" + under + "\",\"won\":" + (p.isWonLevel ? "true" : "false") +
           ",\"rows\":[" + rows + "]";
  }
};

void TickThunk(void* game) {
  WebGame& g = *static_cast<WebGame*>(game);
  g.Tick();
}

}  // namespace

int RunWeb(const WebOptions& o) {
  MarkStartUp("main");
  auto* game = new WebGame;  // lives as long as the page: the browser's loop outlives main
  try {
    game->world = std::make_unique<World>(WorldConfig{o.seed, o.verbose});
    World& world = *game->world;
    GameConfig config;
    config.seed = o.seed;
    config.echoLog = o.verbose;
    config.dataDir = kDataDir;
    // Checked once the first frame is out (WebGame::Tick), still before any play.
    config.validateData = false;
    // The boot scene already reads saved progress: the store is the page's from the start.
    config.wrapStore = [game](std::unique_ptr<SettingsStore> inner) {
      auto store = std::make_unique<BrowserStore>(std::move(inner));
      game->store = store.get();
      return store;
    };
    SetUpGame(world, config);
    MarkStartUp("game");
    // The window after the game: the browser's GPU side may still be starting when the wasm is
    // ready, and the page's first WebGL context waits for it; the game sets up meanwhile.
    render::WindowOptions wo;
    wo.vsync = false;  // the browser paces frames
    wo.assetDir = DefaultAssetDir();
    wo.log = &world.log();
    game->window = std::make_unique<render::Window>(wo);
    MarkStartUp("window");
    const Audio& silent = *world.Service<Audio>();
    if (auto sound = audio::WebAudio::Open(silent.soundOn(), silent.musicOn())) {
      game->audio = sound.get();
      world.SetService<Audio>(std::move(sound));
    }
    world.SetService<Haptics>(std::make_unique<BrowserHaptics>(world.Service<Haptics>()->on()));
    // No video can load without a connection: the offers stay away rather than promise one.
    if (auto* ads = world.Service<AdSimulation>())
      ads->SetOnline([] { return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0; });

    world.SetInputSource(game->window.get());
    game->open = o.open;
    if (o.autoplay) {
      // The slowed lesson at the first wall is for a person: the autopilot races at full time.
      if (SettingsStore* prefs = world.Service<SettingsStore>())
        prefs->SetInt(keys::FirstWallTaught, 1);
      game->pilot = std::make_unique<Autopilot>();
      game->driver = std::make_unique<RaceDriver>(
          *game->pilot, [](const RaceResult& r) { std::printf("%s\n", ToJsonLine(r).c_str()); });
      game->driver->leavesMenus = o.menusByHand;
      game->window->SetChainedInput(game->driver.get());
    }
  } catch (const std::exception& e) {
    ReportFatal(e.what());
    return 1;
  }
  EM_ASM({ Module.stiltsGame = $0; }, game);
  emscripten_set_main_loop_arg(TickThunk, game, 0, true);
  return 0;
}

}  // namespace stilts

// For the page and its tests: the game's state as one JSON object.
extern "C" EMSCRIPTEN_KEEPALIVE const char* stilts_state(void* game) {
  auto* g = static_cast<stilts::WebGame*>(game);
  g->stateText = g->State();  // valid until the next call, which is all the page needs
  return g->stateText.c_str();
}

namespace {

// A canvas rectangle on the page, in CSS pixels from the top left.
void CssRect(const stilts::Rect& r, char* out, size_t size) {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  auto fit = stilts::render::CanvasFit::For(static_cast<int>(std::lround(cssW)),
                                            static_cast<int>(std::lround(cssH)));
  stilts::Vec2 tl = fit.ToPixels({r.x, r.y + r.h}), br = fit.ToPixels({r.x + r.w, r.y});
  std::snprintf(out, size, "\"x\":%.1f,\"y\":%.1f,\"w\":%.1f,\"h\":%.1f", tl.x, tl.y, br.x - tl.x,
                br.y - tl.y);
}

}  // namespace

// For the page's tests: where a UI element named `name` lies on the page, in CSS pixels from
// the top left ({"x","y","w","h","fresh"}), or null when no active element has that name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* stilts_element(void* game, const char* name) {
  auto* g = static_cast<stilts::WebGame*>(game);
  g->stateText = "null";
  const stilts::GameObject* o = g->world->FindByName(name);
  const auto* rect = o && o->activeInHierarchy() ? o->GetComponent<stilts::UiRect>() : nullptr;
  if (!rect) return g->stateText.c_str();
  char buf[160];
  CssRect(rect->CanvasRect(), buf, sizeof buf);
  // A button shown a moment ago ignores taps: a finger waits for it, as a player's would.
  const auto* button = o->GetComponent<stilts::UiButton>();
  g->stateText =
      std::string("{") + buf + ",\"fresh\":" + (button && button->fresh() ? "true" : "false") + "}";
  return g->stateText.c_str();
}

// For the page's tests: every button a finger can press now (shown, and the top element at its
// middle), as [{"name","x","y","w","h"}] in CSS pixels.
extern "C" EMSCRIPTEN_KEEPALIVE const char* stilts_buttons(void* game) {
  auto* g = static_cast<stilts::WebGame*>(game);
  stilts::Ui& ui = g->world->ui();
  g->stateText = "[";
  for (stilts::UiRect* rect : ui.Elements()) {
    auto* button = rect->gameObject().GetComponent<stilts::UiButton>();
    stilts::Rect r = rect->CanvasRect();
    if (!button || r.w < 0.5f || r.h < 0.5f) continue;
    if (ui.ButtonAt({r.x + r.w / 2, r.y + r.h / 2}) != button) continue;
    char buf[160];
    CssRect(r, buf, sizeof buf);
    if (g->stateText.size() > 1) g->stateText += ",";
    g->stateText +=
        "{\"name\":\"" + stilts::WebGame::JsonSafe(rect->gameObject().name()) + "\"," + buf + "}";
  }
  g->stateText += "]";
  return g->stateText.c_str();
}

namespace stilts {

WebOptions ParseWebArguments(const std::vector<std::string>& args, uint64_t defaultSeed) {
  WebOptions o;
  o.seed = defaultSeed;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--autoplay") {
      o.autoplay = true;
    } else if (args[i] == "--open" && i + 1 < args.size()) {
      const std::string& screen = args[++i];
      if (screen == "skins" || screen == "skin-popup" || screen == "chests") o.open = screen;
    } else if (args[i] == "--menus-by-hand") {
      o.menusByHand = true;
    } else if (args[i] == "--verbose") {
      o.verbose = true;
    } else if (args[i] == "--seed" && i + 1 < args.size()) {
      char* end = nullptr;
      unsigned long long v = std::strtoull(args[i + 1].c_str(), &end, 10);
      if (end && *end == '\0' && !args[i + 1].empty()) o.seed = v;
      ++i;
    }
  }
  return o;
}

}  // namespace stilts
