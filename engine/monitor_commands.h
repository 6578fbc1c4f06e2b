// Every command the tool speaks with a monitor. Each is a free function that takes the
// device and returns a result code (presence tests return a truth value); a command given
// no device gives kErrNoResponse, one given a null output gives kErrInvalid. All waits go
// through the clock.
#pragma once

#include "engine/block_channel.h"
#include "engine/identity_commands.h"
#include "engine/loader_channel.h"
#include "engine/monitor_control.h"
#include "engine/presence_commands.h"
#include "engine/setting_commands.h"
