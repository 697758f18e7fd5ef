#include "engine/processor/TovakAudioProcessor.h"
#include "engine/dsp/FloatCompare.h"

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

void TovakAudioProcessor::setEqBand (int band, float gainDb)
{
    // A band centred at or above half the sample rate (the air band below
    // 9 kHz) would be unstable: such a band is moved down to 0.45 x the rate.
    const auto highestCentre = 0.45 * currentSampleRate;
    const auto gain = juce::Decibels::decibelsToGain (gainDb);
    const auto centre = juce::jmin (eqBands[band].centreHz, highestCentre);
    const auto coefficients = juce::IIRCoefficients::makePeakFilter (currentSampleRate, centre, eqBands[band].q,
                                                                      juce::jmax (gain, 1.0e-15f));
    eqFilters[0][band].setCoefficients (coefficients);
    eqFilters[1][band].setCoefficients (coefficients);
    eqBandDb[(size_t) band] = gainDb;
}

void TovakAudioProcessor::updateEqCoefficients()
{
    for (int band = 0; band < numBands; ++band)
        setEqBand (band, eqParameters[(size_t) band]->load());
}

void TovakAudioProcessor::applyEq (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels)
{
    // Coefficients are remade only when a gain changes. A peaking band at
    // exactly 0 dB is the identity and is skipped; its state stays at zero as
    // it would in the identity filter, so it is cleared when the band comes back.
    for (int band = 0; band < numBands; ++band)
    {
        const auto gainDb = eqParameters[(size_t) band]->load();

        if (float_compare::exactlyEqual (gainDb, eqBandDb[(size_t) band]))
            continue;

        if (float_compare::exactlyEqual (eqBandDb[(size_t) band], 0.0f))
            for (auto& channel : eqFilters)
                channel[band].reset();

        setEqBand (band, gainDb);
    }

    for (int channel = 0; channel < numChannels; ++channel)
        for (int band = 0; band < numBands; ++band)
            if (! float_compare::exactlyEqual (eqBandDb[(size_t) band], 0.0f))
                eqFilters[channel][band].processSamples (buffer.getWritePointer (channel), numSamples);
}
