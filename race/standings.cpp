#include "race/standings.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/scene_refs.h"
#include "race/race_state.h"
#include "race/racer.h"

namespace stilts {

Racer* Standings::Bot(int gamer) const {
  if (gamer >= static_cast<int>(gamers.size()) || !gamers[gamer]) return nullptr;
  Racer* r = gamers[gamer]->GetComponent<Racer>();
  return r && r->isBot() ? r : nullptr;
}

void Standings::ResolveRacers() {
  racerViews_.clear();
  for (const Ref<GameObject>& g : gamers) {
    RacerView v;
    v.object = g;
    if (GameObject* o = g.get()) {
      v.isPlayer = o->CompareTag("Player");
      v.racer = o->GetComponent<Racer>();
    }
    racerViews_.push_back(v);
  }
}

void Standings::Update(const RaceState& race) {
  const int count = std::min<int>(4, static_cast<int>(gamers.size()));
  if (count == 0) return;
  if (racerViews_.size() != gamers.size() || !racerViews_[0].object) ResolveRacers();
  for (int i = 0; i < count; ++i) {
    float z = gamers[i] ? gamers[i]->transform().position().z : 0.0f;
    zpositions[i] = z;
    zpositions3[i] = z;
  }
  std::sort(zpositions.begin(), zpositions.begin() + count);
  zpositions2 = zpositions;  // the list the matching reads: the same sorted values
  ShowRanks(count, race.onPlay);
  // No finish line registered yet means no bar to place the markers on.
  if (const GameObject* f = race.finishLine.get()) PlaceMarkers(count, *f);
}

// Racers tied on z share the best rank of the tie. Each racer fills one row: read from the
// leader down, tied racers stand in `gamers` order.
void Standings::ShowRanks(int count, bool onPlay) {
  static const std::string kRank[] = {"0", "1", "2", "3", "4"};
  std::array<int, 4> order{};  // racers from the leader down
  for (int k = 0; k < count; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.begin() + count,
                   [this](int a, int b) { return zpositions3[a] > zpositions3[b]; });
  for (int p = 0; p < count; ++p) {
    const int k = order[p];
    RacerView& v = racerViews_[k];
    Racer* r = v.object ? v.racer.get() : nullptr;
    if (!r) continue;
    // The last sorted slot holding this z decides the rank, as for every racer of a tie.
    const int last =
        static_cast<int>(
            std::upper_bound(zpositions2.begin(), zpositions2.begin() + count, zpositions3[k]) -
            zpositions2.begin()) -
        1;
    const int rank = 4 - last;
    if (v.shownRank != rank) {
      SetText(r->ratingIndexText, kRank[rank]);
      v.shownRank = rank;
    }
    const int j = count - 1 - p;  // the leader's row is the last
    if (onPlay && j < static_cast<int>(rankTexts.size()))
      if (UiText* row = rankTexts[j].get()) {
        if (row->text != r->playerName) row->text = r->playerName;
        row->color = v.isPlayer ? Color::Yellow() : Color::White();
      }
  }
}

void Standings::PlaceMarkers(int count, const GameObject& finishLine) {
  float f = finishLine.transform().position().z;
  for (int i = 0; i < count && i < static_cast<int>(reachedPoints.size()); ++i) {
    if (!reachedPoints[i] || !gamers[i]) continue;
    float z = gamers[i]->transform().position().z;
    float x = std::clamp(z * (400.0f / f) - 200.0f, -200.0f, 200.0f);
    reachedPoints[i]->transform().SetLocalPosition({x, -50, 0});
  }
}

}  // namespace stilts
