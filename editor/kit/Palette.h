#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's fourteen shared colours (all opaque). The look-and-feel keeps
    a set of its own (LafPalette). */
struct Palette
{
    static inline const juce::Colour black          { 0xff000000 }; // drop shadows of glyphs, logo and needle
    static inline const juce::Colour deepBackground { 0xff090d12 }; // bottom of the card body gradient
    static inline const juce::Colour meterTrack     { 0xff172127 }; // unlit meter segments, readout bar tracks
    static inline const juce::Colour shade          { 0xff080b0f }; // card shadow, inner frame, inset shadows, dark grain, screws
    static inline const juce::Colour sliderBackground { 0xff06090d }; // slider and box backgrounds, top of the header band
    static inline const juce::Colour background     { 0xff05070a }; // editor background
    static inline const juce::Colour frameDark      { 0xff020305 }; // card outline, dark side of the bevel frame
    static inline const juce::Colour hot            { 0xffff477e }; // magenta alarm and highlight colour
    static inline const juce::Colour dimText        { 0xff61767b }; // inactive texts and lines, unlit ticks
    static inline const juce::Colour muted          { 0xff56616b }; // frame and rule lines, light side of the bevel
    static inline const juce::Colour panel          { 0xff141a20 }; // card body, inactive buttons
    static inline const juce::Colour secondaryText  { 0xff9bb1b4 }; // labels and secondary texts
    static inline const juce::Colour accent         { 0xff48f5c5 }; // mint accent: active states, accent lines
    static inline const juce::Colour primaryText    { 0xffedf7f7 }; // primary text, highlights, light grain
};
