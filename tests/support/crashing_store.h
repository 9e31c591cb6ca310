// A store that passes everything to a real one and ends the process right after its k-th write,
// the way a kill between two writes of one player action would. Counting starts at Arm().
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "platform/settings_store.h"

namespace stilts {

class CrashingStore final : public SettingsStore {
 public:
  /// The exit status of a process this store ended.
  static constexpr int kCrashed = 86;

  explicit CrashingStore(std::unique_ptr<SettingsStore> inner) : inner_(std::move(inner)) {}

  /// From now on, counts writes and ends the process after the `crashAfter`-th (0: only counts).
  void Arm(int crashAfter) {
    armed_ = true;
    crashAfter_ = crashAfter;
    writes_ = 0;
  }
  int writes() const { return writes_; }

  int32_t GetInt(std::string_view key, int32_t d) const override { return inner_->GetInt(key, d); }
  std::string GetString(std::string_view key, std::string_view d) const override {
    return inner_->GetString(key, d);
  }
  bool HasKey(std::string_view key) const override { return inner_->HasKey(key); }
  void SetInt(std::string_view key, int32_t value) override {
    inner_->SetInt(key, value);
    Wrote();
  }
  void SetString(std::string_view key, std::string_view value) override {
    inner_->SetString(key, value);
    Wrote();
  }
  void Save() override { inner_->Save(); }
  void BeginTransaction() override { inner_->BeginTransaction(); }
  void CommitTransaction() override { inner_->CommitTransaction(); }
  void RollbackTransaction() noexcept override { inner_->RollbackTransaction(); }

 private:
  void Wrote() {
    if (armed_ && ++writes_ == crashAfter_) _exit(kCrashed);  // no unwinding, no commit
  }

  std::unique_ptr<SettingsStore> inner_;
  bool armed_ = false;
  int crashAfter_ = 0;
  int writes_ = 0;
};

}  // namespace stilts
