// SPDX-License-Identifier: MIT
// --submit URL: the run's demo sent to a hall of fame (zelkaroo-board) after
// the farewell, and the server's answer in a line or two. Nothing is sent
// unless the player asks for it, on the command line or in the config file.
#pragma once

#include <string>

#include "pc/exit_codes.h"

// Empty when this build can send runs to a server at `url`; otherwise why
// not, for the usage error.
std::string CheckSubmitUrl(const std::string& url);

// Where the demo is recorded when the player gave no --record: a new empty
// file in the temporary folder (empty when none could be made).
std::string MakeSubmitDemoPath();

// Sends the demo at `demoPath` to the server at `url` and prints its answer;
// returns `gameCode` when the run was taken, ExitNotSubmitted otherwise. A
// run that did not end at the farewell (gameCode other than 0) is not sent.
int SubmitRun(const std::string& url, const std::string& demoPath, int gameCode);
