#pragma once
// A records store that counts the saves asked of it and passes each on to the store it wraps:
// a test puts one in globals.store to see how often a screen saves, the file still written.

#include <memory>
#include <string>
#include <utility>

#include "app/records_store.h"

namespace testing_support {

class CountingStore final : public dolve::RecordsStore {
 public:
  CountingStore(std::unique_ptr<dolve::RecordsStore> inner, int& saves) : inner_(std::move(inner)), saves_(saves) {}
  void save(dolve::Records& records) override {
    ++saves_;
    inner_->save(records);
  }
  void setAsideRound(dolve::Records& records, const std::string& why) override { inner_->setAsideRound(records, why); }

 private:
  std::unique_ptr<dolve::RecordsStore> inner_;
  int& saves_;
};

}  // namespace testing_support
