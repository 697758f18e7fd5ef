#pragma once

/** What the pitch-following modules learn about the played note each block. */
struct PitchInput
{
    float pitchHz = 0.0f;     // tracked pitch in Hz, 0 when none
    float pitchAmount = 0.0f; // 0..1, amplitude while the note is valid (the tracking confidence)
    bool gate = false;        // the note-valid condition
};
