// Checks the whole runs share: the terminal given back, the car afterwards,
// and the request to keep the computer awake. Each reports through gtest;
// a fatal failure ends the check (ASSERT_NO_FATAL_FAILURE stops the test).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "car_run.h"
#include "fake_inhibitor.h"
#include "run_case.h"
#include "tmux_session.h"

namespace vmx::runs {

std::optional<nlohmann::json> readJson(const std::string& path);
std::vector<std::string> readLines(const std::string& path);

// Presses a button of the question on screen: the first has the focus.
void answer(testing::TmuxSession& t, int button, const char* move);

// The terminal's modes, alternate screen and cursor are the shell's again.
void expectTerminalGivenBack(testing::TmuxSession& t);
// Ctrl+C ends the program with 0 and the shell has the terminal again, with
// nothing of the program's screen control left over as text.
void expectCtrlCEnds(testing::TmuxSession& t);

// The car afterwards, against the car before: only store-signed packages
// lost users, and (by `outcome`) all of them did; the stock launchers of
// `launchersEnabledOn` are enabled again.
void checkCar(Outcome outcome, const std::vector<std::string>& launchersEnabledOn,
              const CarRun& run);

// Whether the stand-in for systemd-inhibit notes the runs' requests (Linux,
// where this machine has systemd-inhibit).
bool awakeChecked();
// What the program asked for, once its helper is up.
vmxtest::InhibitorNotes awakeAsked(const std::string& log);
// The helper holds while the car is worked on: asked to block sleep and
// idle, its command by an absolute path, and nothing of the program's but
// the pipe that is its input.
void expectHolding(const vmxtest::InhibitorNotes& n);
// Nothing of it is left running.
void expectReleased(const vmxtest::InhibitorNotes& n);

}  // namespace vmx::runs
