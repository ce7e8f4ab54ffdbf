// SPDX-License-Identifier: MIT
// The two stores behind OpenBoardStore (board/store.h).
#pragma once

#include <memory>
#include <string>

#include "board/store.h"

std::unique_ptr<BoardStore> OpenSqliteStore(const std::string& path, std::string& error);
std::unique_ptr<BoardStore> OpenPostgresStore(const std::string& conninfo, std::string& error);
