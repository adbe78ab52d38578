#pragma once
#include "platform/exceptions.h"
