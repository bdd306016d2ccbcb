#include "ui/records.h"

namespace vmx {

std::vector<InfoElement> InfoData;
std::vector<InfoElement> InfoEvents;
OngoingInfoElement OngoingEvent;

namespace {
std::function<void()>& requester() {
  static std::function<void()> r;
  return r;
}
std::mutex requesterMutex;
}  // namespace

std::mutex& recordsMutex() {
  static std::mutex m;
  return m;
}

void setRedrawRequester(std::function<void()> r) {
  std::lock_guard<std::mutex> lock(requesterMutex);
  requester() = std::move(r);
}

void requestRedraw() {
  std::function<void()> r;
  {
    std::lock_guard<std::mutex> lock(requesterMutex);
    r = requester();
  }
  if (r) r();
}

void addInfoData(const std::string& name, const std::string& rez, int64_t level) {
  {
    std::lock_guard<std::mutex> lock(recordsMutex());
    InfoData.push_back({name, level, rez});
  }
  requestRedraw();
}

void changeInfoData(const std::string& txt, const std::string& newRez, int64_t newLevel) {
  std::lock_guard<std::mutex> lock(recordsMutex());
  for (auto& row : InfoData) {
    if (row.infoName == txt) {
      row.infoResult = newRez;
      row.infoLevel = newLevel;
    }
  }
}

void addEventData(const std::string& name, uint64_t progress, uint64_t fullscale, int64_t scale) {
  {
    std::lock_guard<std::mutex> lock(recordsMutex());
    OngoingEvent.infoName = name;
    OngoingEvent.infoProgress = progress;
    OngoingEvent.infoProgressTFull = fullscale;
    OngoingEvent.infoScaleType = scale;
  }
  requestRedraw();
}

void progessEventData(uint64_t progress) {
  {
    std::lock_guard<std::mutex> lock(recordsMutex());
    OngoingEvent.infoProgress = progress;
  }
  requestRedraw();
}

void finishEventData(const std::string& rez, int64_t level) {
  {
    std::lock_guard<std::mutex> lock(recordsMutex());
    InfoElement row{OngoingEvent.infoName, level, rez};
    OngoingEvent.infoName.clear();
    InfoEvents.push_back(std::move(row));
    // Dropped in one go, so each row is moved once on average.
    if (InfoEvents.size() >= 2 * kEventsKept) {
      InfoEvents.erase(InfoEvents.begin(), InfoEvents.end() - kEventsKept);
    }
  }
  requestRedraw();
}

void setEventDataStaticProgress(const std::string& name, const std::string& prog) {
  {
    std::lock_guard<std::mutex> lock(recordsMutex());
    OngoingEvent.infoName = name;
    OngoingEvent.infoStaticProgress = prog;
  }
  requestRedraw();
}

void setEventScaleQuietly(uint64_t fullscale, uint64_t progress, int64_t scale) {
  std::lock_guard<std::mutex> lock(recordsMutex());
  OngoingEvent.infoProgressTFull = fullscale;
  OngoingEvent.infoProgress = progress;
  OngoingEvent.infoScaleType = scale;
}

void tickSecondsCounter() {
  std::lock_guard<std::mutex> lock(recordsMutex());
  if (OngoingEvent.infoScaleType == InfoScaleType_secondsticker) ++OngoingEvent.infoProgress;
}

void resetRecords() {
  std::lock_guard<std::mutex> lock(recordsMutex());
  InfoData.clear();
  InfoEvents.clear();
  OngoingEvent = OngoingInfoElement{};
}

}  // namespace vmx
