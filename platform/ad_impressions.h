// Ad impression reports of the primary ad network. The network delivers each impression on its
// own thread through the world's `AdImpressionFeed`; services join the feed to report them.
//
//   // ad network, on its delivery thread:
//   world.Service<AdImpressionFeed>()->Deliver(adUnitId, ImpressionData{json});
//   // a service:
//   token_ = feed->Join([this](const std::string& adUnit, const ImpressionData& d) { ... });
//   feed->Leave(token_);  // in onDeactivated / onDestroyed
#pragma once

#include <string>

#include "platform/thread_listener_list.h"

namespace stilts {

/// One impression as the primary network reports it.
struct ImpressionData {
  /// The impression as a JSON object: adunit, adunit_name, adunit_format, id, currency,
  /// publisher_revenue, network_name, network_placement_id, adgroup_id, adgroup_name,
  /// adgroup_type, adgroup_priority, country, precision.
  std::string json;
};

/// The primary network's impression-tracked event. Safe to use from any thread: listeners are
/// called on the delivering thread, and once Leave returns a listener is never called again.
class AdImpressionFeed
    : public ThreadListenerList<const std::string& /*adUnitId*/, const ImpressionData&> {
 public:
  Token Join(Fn listener) { return Add(std::move(listener)); }
  void Leave(Token token) { Remove(token); }
  void Deliver(const std::string& adUnitId, const ImpressionData& data) { Raise(adUnitId, data); }
};

}  // namespace stilts
