/*
 * Saves and loads user presets as files holding the processor's state, through asynchronous file
 * dialogs that open in a presets folder under the user's documents. launchPresetDialog keeps the
 * chooser in a member so it outlives the launch call, and raises presetDialogOpen until the chosen
 * file comes back. The dialog's callback then hands the file to onSavePresetChosen or
 * onLoadPresetChosen. Saving captures the state at once, forces the preset extension, asks before
 * replacing a file under the corrected name, and writes through a temporary file. Loading restores
 * the state and refreshes the panels and texts that depend on it.
 */
#include "editor/TovakAudioProcessorEditor.h"

#include "editor/texts/EditorTexts.h"
#include "editor/texts/UiLanguage.h"
#include "engine/processor/TovakAudioProcessor.h"

namespace
{
const juce::String presetExtension { "tovakpreset" };
const juce::String presetPattern { "*.tovakpreset" };

/** Writes the data next to the target under a hidden temporary name and
    renames it over the target only when every byte was written, so a failed
    write never leaves a half-written preset behind. */
bool writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // The block closes the stream before the rename, so the whole file is on disk before it
        // replaces the target.
        juce::FileOutputStream stream (temporary.getFile());

        if (! stream.openedOk() || ! stream.write (data.getData(), data.getSize()))
            return false;

        stream.flush();

        // A flush can fail after every write succeeded; the stream's status records that error.
        if (! stream.getStatus().wasOk())
            return false;
    }

    // False when the rename fails; on every return path the TemporaryFile destructor deletes the
    // temporary file.
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

juce::File TovakAudioProcessorEditor::getPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VELMORA Presets");
}

void TovakAudioProcessorEditor::saveUserPreset()
{
    launchPresetDialog (true);
}

void TovakAudioProcessorEditor::loadUserPreset()
{
    launchPresetDialog (false);
}

void TovakAudioProcessorEditor::launchPresetDialog (bool saving)
{
    const auto folder = getPresetFolder();

    if (! folder.isDirectory())
        folder.createDirectory(); // a failure still opens the dialog

    const auto title = saving ? editor_texts::savePresetDialogTitle() : editor_texts::loadPresetDialogTitle();
    // Replacing the chooser destroys any previous one. The pattern only filters the listing, so a
    // typed name may lack the extension; onSavePresetChosen adds it.
    fileChooser = std::make_unique<juce::FileChooser> (title, folder, presetPattern);
    // Raised before the launch so menuOrDialogOpen holds help bubbles back for the whole dialog;
    // each completion lowers it before handing on the result.
    presetDialogOpen = true;

    if (saving)
        fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting,
                                  [this] (const juce::FileChooser& chooser)
                                  {
                                      presetDialogOpen = false;
                                      onSavePresetChosen (chooser.getResult());
                                  });
    else
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [this] (const juce::FileChooser& chooser)
                                  {
                                      presetDialogOpen = false;
                                      onLoadPresetChosen (chooser.getResult());
                                  });
}

void TovakAudioProcessorEditor::onSavePresetChosen (const juce::File& chosen)
{
    // A cancelled dialog gives a default file with an empty path, and nothing is saved.
    if (chosen.getFullPathName().isEmpty())
        return;

    juce::MemoryBlock state;
    // The state is captured when the user confirms the name, and the answer lambda keeps this copy
    // rather than reading the state later.
    audioProcessor.getStateInformation (state);

    // Adds or replaces the extension: "bass" and "bass.txt" both become "bass.tovakpreset".
    const auto target = chosen.withFileExtension (presetExtension);

    // The dialog only warned about the name as typed: a preset that exists
    // under the corrected name is replaced only after the user agrees.
    if (target != chosen && target.exists() && askToReplacePreset != nullptr)
    {
        // The question is asynchronous, and the editor may be deleted before it is answered; the
        // SafePointer then reads null and nothing is written.
        juce::Component::SafePointer<TovakAudioProcessorEditor> safeThis (this);
        askToReplacePreset (editor_texts::replacePresetQuestion (target.getFileName()),
                            [safeThis, target, state] (bool replace)
                            {
                                if (replace && safeThis != nullptr)
                                    safeThis->writePreset (target, state);
                            });
        // The write happens inside the answer, or not at all when the user declines.
        return;
    }

    // Reached when the typed name already had the extension (the dialog warned), when no file
    // exists under the corrected name, or when no question callback is set.
    writePreset (target, state);
}

void TovakAudioProcessorEditor::writePreset (const juce::File& target, const juce::MemoryBlock& state)
{
    // Without a report callback a failed write goes unnoticed.
    if (! writeFileAtomically (target, state) && reportPresetWriteFailure != nullptr)
        reportPresetWriteFailure (editor_texts::presetWriteFailedMessage (target.getFullPathName()));
}

void TovakAudioProcessorEditor::onLoadPresetChosen (const juce::File& chosen)
{
    // A cancelled dialog or a file that no longer exists is ignored.
    if (! chosen.existsAsFile())
        return;

    juce::MemoryBlock data;

    if (! chosen.loadFileAsData (data))
        return;

    audioProcessor.setStateInformation (data.getData(), (int) data.getSize());

    // The panels only pick up the restored state on these calls; the language is applied again
    // without storing it.
    engineSelector.refresh();
    cognitiveSnapshots.refreshSlots();
    setUiLanguage (UiLanguage, false);
}
