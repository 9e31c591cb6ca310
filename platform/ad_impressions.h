// Ad impression reports of the primary ad network. The network delivers each impression on its
// own thread through the world's `AdImpressionFeed`; services join the feed to report them.
//
//   // ad network, on its delivery thread:
//   world.Service<AdImpressionFeed>()->Deliver(adUnitId, ImpressionData{json});
//   // a service:
//   token_ = feed->Join([this](const std::string& adUnit, const ImpressionData& d) { ... });
//   feed->Leave(token_);  // in onDeactivated / onDestroyed
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace stilts {

/// One impression as the primary network reports it.
struct ImpressionData {
  /// The impression as a JSON object: adunit, adunit_name, adunit_format, id, currency,
  /// publisher_revenue, network_name, network_placement_id, adgroup_id, adgroup_name,
  /// adgroup_type, adgroup_priority, country, precision.
  std::string json;
};

/// The primary network's impression-tracked event. Safe to use from any thread.
class AdImpressionFeed {
 public:
  using Listener = std::function<void(const std::string& adUnitId, const ImpressionData&)>;
  using Token = uint64_t;

  /// Adds a listener; it is called on the delivering thread.
  Token Join(Listener listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back({++lastToken_, std::move(listener)});
    return lastToken_;
  }
  /// Removes a listener. Once this returns the listener is not running and is never called
  /// again, so its owner may be destroyed.
  void Leave(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [token](const Entry& e) { return e.token == token; });
  }
  /// Calls every listener in order of joining, on the calling thread. A listener must not join
  /// or leave from inside the call.
  void Deliver(const std::string& adUnitId, const ImpressionData& data) {
    std::lock_guard lock(mutex_);
    for (const auto& e : listeners_) e.listener(adUnitId, data);
  }
  size_t listenerCount() const {
    std::lock_guard lock(mutex_);
    return listeners_.size();
  }

 private:
  struct Entry {
    Token token;
    Listener listener;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> listeners_;
  Token lastToken_ = 0;
};

}  // namespace stilts
