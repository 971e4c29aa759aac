#pragma once

// The blocking pauses of the program (5, 50, 100, 900 ms ...). Tests may shorten them.
void Pause(int ms);
void SetPauseScale(double scale);
