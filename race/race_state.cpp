/*
 * Keeps the shared flags and finishing order of the race, and lets other code reach them through a
 * World slot filled on attach.
 */
#include "race/race_state.h"

#include "core/scene_refs.h"

namespace stilts {

namespace {

struct RaceSlot {
  Ref<RaceState> state;
};

}  // namespace

RaceState* RaceState::Of(World& world) {
  return world.Slot<RaceSlot>().state.get();
}

void RaceState::OnAttach() {
  world().Slot<RaceSlot>().state = this;
}

void RaceState::Reset() {
  onPlay = false;
  winnerReached = false;
  winner = nullptr;
  reachedGamersCount = 0;
  for (auto& t : finishRankings) SetText(t, "---");
  touchedStairs = false;
  keysGived = false;
}

bool RaceState::Crossed(float z) const {
  // Until a level's finish line registers there is no finish to cross.
  return finishLine && !(finishLine->transform().position().z > z);
}

int RaceState::RecordFinish(const std::string& name) {
  // The count before the increment is the row index, so the first finisher fills row 0 and gets
  // place 1. Finishers beyond the last row still get a place.
  if (reachedGamersCount < static_cast<int>(finishRankings.size()))
    SetText(finishRankings[reachedGamersCount], name);
  return ++reachedGamersCount;
}

}  // namespace stilts
