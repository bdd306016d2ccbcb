// The records the workflow fills and the panes draw: information rows,
// finished process events and the running event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vmx {

// Severity levels.
constexpr int64_t InfoNeutal = 0;
constexpr int64_t InfoNormal = 1;
constexpr int64_t InfoWaring = 2;
constexpr int64_t InfoError = 3;
constexpr int64_t InfoCritical = 4;
constexpr int64_t InfoNeutralGray = 5;

// Scale types of the running event.
constexpr int64_t InfoScaleType_percent = 0;
constexpr int64_t InfoScaleType_secondsticker = 1;
constexpr int64_t InfoScaleType_megabytes = 2;
constexpr int64_t InfoScaleType_static = 3;

struct InfoElement {
  std::string infoName;
  int64_t infoLevel = 0;
  std::string infoResult;
};

struct OngoingInfoElement {
  std::string infoName;  // empty: no event running
  uint64_t infoProgress = 0;
  uint64_t infoProgressTFull = 0;
  int64_t infoScaleType = 0;
  std::string infoStaticProgress;
};

// Finished events kept for the process pane, at the least: past twice as
// many the oldest go, so a car that earns a warning per listed package never
// grows the list without end. The pane shows far fewer, and what the closing
// message counts is tallied apart, never from these rows.
constexpr size_t kEventsKept = 1000;

// Guarded by recordsMutex(): every writer below holds it while it changes the
// records, and every draw holds it while it reads them.
extern std::vector<InfoElement> InfoData;
extern std::vector<InfoElement> InfoEvents;
extern OngoingInfoElement OngoingEvent;
std::mutex& recordsMutex();

// The six record operations. All but changeInfoData end with a redraw request
// that returns only after the event loop has redrawn. Never call them from the
// event loop itself.
void addInfoData(const std::string& name, const std::string& rez, int64_t level);
void changeInfoData(const std::string& txt, const std::string& newRez, int64_t newLevel);
void addEventData(const std::string& name, uint64_t progress, uint64_t fullscale, int64_t scale);
void progessEventData(uint64_t progress);
void finishEventData(const std::string& rez, int64_t level);
void setEventDataStaticProgress(const std::string& name, const std::string& prog);

// The self-update sets the running event's scale without a redraw of its own.
void setEventScaleQuietly(uint64_t fullscale, uint64_t progress, int64_t scale);

// The redraw task's tick: advances a running seconds counter.
void tickSecondsCounter();

// Posts a full redraw to the event loop and blocks until it has run. Installed
// by the start-up code; until then a redraw request does nothing.
void setRedrawRequester(std::function<void()> requester);
void requestRedraw();

// Empties every record (tests run many runs in one process).
void resetRecords();

}  // namespace vmx
