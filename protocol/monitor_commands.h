// Every command the tool speaks with a monitor. Each is a free function that takes the
// device and returns a result code (presence tests return a truth value); a command given
// no device gives kErrNoResponse, one given a null output gives kErrInvalid. All waits go
// through the clock.
#pragma once

#include "protocol/block_channel.h"
#include "protocol/identity_commands.h"
#include "protocol/loader_channel.h"
#include "protocol/monitor_control.h"
#include "protocol/presence_commands.h"
#include "protocol/setting_commands.h"
