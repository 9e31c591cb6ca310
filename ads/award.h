// The other end of a rewarded video: whoever asks for a video implements AwardReceiver, and the
// request carries it with the award's kind to the reward report. The ad service knows no race,
// menu or skin; it only hands each granted request back to its receiver.
#pragma once

#include <cstdint>

#include "ads/rewarded_video_award_type.h"
#include "platform/engine.h"

namespace stilts {

class AwardReceiver {
 public:
  /// The video of a request made by this receiver paid out: apply the award.
  virtual void GrantAward(RewardedVideoAwardType kind) = 0;

 protected:
  ~AwardReceiver() = default;
};

/// One show request. Its id is never reused in a world, so a report that comes again for a
/// request already granted finds nothing to grant.
struct AwardRequest {
  uint64_t id = 0;
  RewardedVideoAwardType kind = RewardedVideoAwardType::Coins300;
  /// The receiver as a behaviour, so that a receiver destroyed while its video played is seen
  /// as gone; `to` is the same object, reached only while `owner` is alive.
  Ref<Behaviour> owner;
  AwardReceiver* to = nullptr;
};

}  // namespace stilts
