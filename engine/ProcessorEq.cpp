#include "TovakAudioProcessor.h"

namespace
{
struct EqBand
{
    double centreHz;
    double q;
};

constexpr EqBand eqBands[TovakAudioProcessor::numBands] {
    { 55.0, 0.72 }, { 120.0, 1.0 }, { 350.0, 1.0 }, { 1200.0, 1.0 }, { 4500.0, 0.72 }
};
} // namespace

void TovakAudioProcessor::updateEqCoefficients()
{
    // A band centred at or above half the sample rate (the air band below
    // 9 kHz) would be unstable: such a band is moved down to 0.45 x the rate.
    const auto highestCentre = 0.45 * currentSampleRate;

    for (int band = 0; band < numBands; ++band)
    {
        const auto gain = juce::Decibels::decibelsToGain (eqParameters[(size_t) band]->load());
        const auto centre = juce::jmin (eqBands[band].centreHz, highestCentre);
        const auto coefficients = juce::IIRCoefficients::makePeakFilter (currentSampleRate, centre, eqBands[band].q,
                                                                          juce::jmax (gain, 1.0e-15f));
        eqFilters[0][band].setCoefficients (coefficients);
        eqFilters[1][band].setCoefficients (coefficients);
    }
}

void TovakAudioProcessor::applyEq (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels)
{
    updateEqCoefficients();

    for (int channel = 0; channel < numChannels; ++channel)
        for (auto& filter : eqFilters[channel])
            filter.processSamples (buffer.getWritePointer (channel), numSamples);
}
