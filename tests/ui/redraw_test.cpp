#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "headless_app.h"

namespace vmx {
namespace {

class Redraw : public HeadlessApp {};

TEST_F(Redraw, RecordOperationsReturnOnlyOnceTheScreenShowsThem) {
  addEventData("Установка размера окна", 0, 0, InfoScaleType_static);
  setEventDataStaticProgress("Установка размера окна", "ждём");
  EXPECT_TRUE(screenHas("Установка размера окна"));
  EXPECT_TRUE(screenHas("ждём"));
  finishEventData("OK", InfoNormal);
  EXPECT_TRUE(screenHas("Установка размера окна"));
  EXPECT_TRUE(screenHas("OK"));
  EXPECT_FALSE(screenHas("ждём"));
  addInfoData("Host OS", "Linux", InfoNormal);
  EXPECT_TRUE(screenHas("Host OS"));
  addEventData("Загрузка", 0, 100, InfoScaleType_percent);
  progessEventData(37);
  EXPECT_TRUE(screenHas("37 %"));
  // changeInfoData alone does not redraw; the next redraw shows it.
  changeInfoData("Host OS", "Другая", InfoError);
  EXPECT_FALSE(screenHas("Другая"));
  requestRedraw();
  EXPECT_TRUE(screenHas("Другая"));
}

TEST_F(Redraw, ConcurrentChangesWhileTheLoopDraws) {
  std::atomic<bool> done{false};
  std::vector<std::thread> tasks;
  tasks.emplace_back([&] {
    for (int i = 0; i < 150; ++i) {
      addEventData("Шаг " + std::to_string(i), 0, 0, InfoScaleType_secondsticker);
      addInfoData("Строка " + std::to_string(i), "значение", InfoNormal);
      changeInfoData("Строка 0", std::to_string(i), InfoWaring);
      finishEventData("OK", InfoNormal);
    }
  });
  tasks.emplace_back([&] {
    while (!done) {
      tickSecondsCounter();
      requestRedraw();
    }
  });
  tasks.emplace_back([&] {
    for (int i = 0; i < 300; ++i) progessEventData(uint64_t(i));
  });
  tasks[0].join();
  tasks[2].join();
  done = true;
  tasks[1].join();
  requestRedraw();
  EXPECT_TRUE(screenHas("Шаг 149"));
  std::lock_guard<std::mutex> lock(recordsMutex());
  EXPECT_EQ(InfoEvents.size(), 150u);
  EXPECT_EQ(InfoData.size(), 150u);
}

}  // namespace
}  // namespace vmx
