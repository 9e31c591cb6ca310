// The store's rating prompt.
#pragma once

namespace stilts {

class StoreReview {
 public:
  virtual ~StoreReview() = default;
  /// May a rating prompt be shown now? The service alone decides.
  virtual bool CanRequestReview() = 0;
  /// Shows the prompt (if the store still agrees).
  virtual void RequestReview() = 0;
};

}  // namespace stilts
