#pragma once
#include "platform/rowpool.h"
