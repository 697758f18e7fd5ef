// User presets through the dialogs' completions (no dialog opens): the round
// trip, foreign files, the extension, the question before an existing preset
// is replaced, and a folder that cannot be written.

#include "engine/state/ParameterLayout.h"
#include "tests/editor/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using editor_testing::ShownEditor;
using Access = EditorTestAccess;
using namespace testing_helpers;

namespace
{
// A temporary folder for one test. The destructor restores write permission first, because one
// test makes the folder read-only, and deleteRecursively cannot remove the entries of a folder
// without it.
struct PresetFolder
{
    PresetFolder() { folder.createDirectory(); }
    ~PresetFolder()
    {
        chmod (folder.getFullPathName().toRawUTF8(), 0755);
        folder.deleteRecursively();
    }

    // A name of its own, so that test programs running side by side never share it.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmora-presets-" + juce::Uuid().toString());
};

/** Every parameter's plain value, in layout order. */
std::vector<float> allParameters (TovakAudioProcessor& processor)
{
    // Reads every parameter's value through getRaw in parameterTable order, so two vectors compare
    // parameter by parameter.
    std::vector<float> values;

    for (const auto& row : parameterTable())
        values.push_back (getRaw (processor, row.id));

    return values;
}

/** Moves every parameter to another legal value. */
void moveEveryParameter (TovakAudioProcessor& processor, float position)
{
    // setValueNotifyingHost takes a normalised position, so one position between 0 and 1 lands
    // inside every parameter's own range.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (position);
}

/** Answers the replace question the way the test says, and counts the questions. */
struct ReplaceAnswer
{
    // Replaces the editor's two preset callbacks. The question is answered synchronously with the
    // fixed reply. Both lambdas capture this, so a new ReplaceAnswer must be installed before the
    // editor asks again after an earlier one has gone out of scope.
    explicit ReplaceAnswer (TovakAudioProcessorEditor& editor, bool replace)
    {
        editor.askToReplacePreset = [this, replace] (const juce::String& question, std::function<void (bool)> answer)
        {
            questions.add (question);
            answer (replace);
        };
        editor.reportPresetWriteFailure = [this] (const juce::String& message) { failures.add (message); };
    }

    // Each question the editor asked, in order.
    juce::StringArray questions;
    // Each message the editor reported for a failed write.
    juce::StringArray failures;
};
} // namespace

TEST (EditorPresets, SaveThenLoadRestoresEveryParameter)
{
    PresetFolder presets;
    ShownEditor shown;
    auto& editor = *shown.editor;
    ReplaceAnswer answers (editor, true);

    // Moving every parameter, together with a state property that is not a parameter, shows
    // whether the preset carries both kinds of value.
    moveEveryParameter (*shown.processor, 0.8f);
    shown.processor->getValueTreeState().state.setProperty ("uiTooltipsEnabled", false, nullptr);
    const auto saved = allParameters (*shown.processor);

    // The chosen name has no extension, so the editor must add .tovakpreset to it.
    editor.onSavePresetChosen (presets.folder.getChildFile ("bass"));
    const auto file = presets.folder.getChildFile ("bass.tovakpreset");
    ASSERT_TRUE (file.existsAsFile());

    // The file holds exactly the state blob.
    juce::MemoryBlock content;
    ASSERT_TRUE (file.loadFileAsData (content));
    // The file must match the processor's saved state byte for byte.
    EXPECT_EQ (content, saveState (*shown.processor));

    moveEveryParameter (*shown.processor, 0.1f);
    shown.processor->getValueTreeState().state.setProperty ("uiTooltipsEnabled", true, nullptr);
    // Makes sure the load has something to restore; otherwise the equality below would pass
    // trivially.
    ASSERT_NE (allParameters (*shown.processor), saved);

    editor.onLoadPresetChosen (file);
    EXPECT_EQ (allParameters (*shown.processor), saved);
    // Loading must never ask a question or report a failure.
    EXPECT_TRUE (answers.failures.isEmpty());
    EXPECT_TRUE (answers.questions.isEmpty());

    // The tips follow the loaded preference at the next tick; the knob follows its attachment.
    editor.timerCallback();
    // The tips preference comes from the state at the timer tick, so it is false here as it was
    // saved.
    EXPECT_FALSE (Access::tipsOn (editor));
    // Knob 0 must show the raw value of the texture parameter after the load.
    EXPECT_NEAR (Access::knob (editor, 0).getValue(), getRaw (*shown.processor, "texture"), 1.0e-6);
}

TEST (EditorPresets, LoadingKeepsTheInterfaceLanguageButKeepsTheStoredOne)
{
    PresetFolder presets;
    const auto file = presets.folder.getChildFile ("portuguese.tovakpreset");

    {
        // The inner scope destroys this editor before the next one is made, and ShownEditor's
        // destructor resets UiLanguage to 0.
        ShownEditor portuguese ("pt-BR");
        portuguese.editor->onSavePresetChosen (file);
    }

    ShownEditor shown;
    // dontSendNotification changes the selection without triggering the scene box's handler. The
    // index must survive the load unchanged.
    Access::sceneBox (*shown.editor).setSelectedItemIndex (4, juce::dontSendNotification);
    shown.editor->onLoadPresetChosen (file);

    // The interface stays in the default language, while the stored uiLanguage property takes the
    // preset's value.
    EXPECT_EQ (UiLanguage, 0);
    EXPECT_EQ (Access::saveButton (*shown.editor).getButtonText(), "SAVE");
    EXPECT_EQ (shown.processor->getValueTreeState().state.getProperty ("uiLanguage").toString(), "pt-BR");
    EXPECT_EQ (Access::sceneBox (*shown.editor).getSelectedItemIndex(), 4);
}

TEST (EditorPresets, FilesOfAnotherKindChangeNothing)
{
    PresetFolder presets;
    ShownEditor shown;
    moveEveryParameter (*shown.processor, 0.7f);
    // The reference state is taken after the move, so each failed load must leave it unchanged
    // byte for byte.
    const auto before = saveState (*shown.processor);

    juce::MemoryBlock otherTree;
    // A well-formed binary XML block whose root tag is not the processor's state tree.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), otherTree);

    const auto text = presets.folder.getChildFile ("notes.tovakpreset");
    text.replaceWithText ("just some text, not a preset");
    const auto other = presets.folder.getChildFile ("other.tovakpreset");
    other.replaceWithData (otherTree.getData(), otherTree.getSize());
    const auto empty = presets.folder.getChildFile ("empty.tovakpreset");
    empty.create();

    // The inputs also include a directory, a file that does not exist and a default File, which is
    // what a cancelled dialog delivers.
    for (const auto& file : { text, other, empty, presets.folder, presets.folder.getChildFile ("missing.tovakpreset"), juce::File() })
    {
        shown.editor->onLoadPresetChosen (file);
        EXPECT_EQ (saveState (*shown.processor), before) << file.getFullPathName();
    }
}

TEST (EditorPresets, ChangedExtensionAsksBeforeReplacing)
{
    PresetFolder presets;
    ShownEditor shown;
    auto& editor = *shown.editor;
    const auto target = presets.folder.getChildFile ("bass.tovakpreset");

    // A fresh name with another extension: written under .tovakpreset without a question.
    {
        // A reply of false would cancel any question, so the file being written proves that no
        // question was asked.
        ReplaceAnswer answers (editor, false);
        editor.onSavePresetChosen (presets.folder.getChildFile ("bass.txt"));
        EXPECT_TRUE (target.existsAsFile());
        EXPECT_FALSE (presets.folder.getChildFile ("bass.txt").exists());
        EXPECT_TRUE (answers.questions.isEmpty());
    }

    // The state written by the first save, kept for comparison after the Cancel case below.
    const auto original = saveState (*shown.processor);
    moveEveryParameter (*shown.processor, 0.9f);

    // The corrected name exists: Cancel keeps the old file.
    {
        ReplaceAnswer answers (editor, false);
        // Now that bass.tovakpreset exists, changing the extension must ask exactly once, and the
        // question must name the corrected file.
        editor.onSavePresetChosen (presets.folder.getChildFile ("bass.txt"));
        ASSERT_EQ (answers.questions.size(), 1);
        EXPECT_TRUE (answers.questions[0].contains ("bass.tovakpreset"));

        juce::MemoryBlock content;
        target.loadFileAsData (content);
        EXPECT_EQ (content, original);
    }

    // OK replaces it.
    {
        ReplaceAnswer answers (editor, true);
        // Answering OK overwrites the file with the current, moved state.
        editor.onSavePresetChosen (presets.folder.getChildFile ("bass.txt"));
        EXPECT_EQ (answers.questions.size(), 1);

        juce::MemoryBlock content;
        target.loadFileAsData (content);
        EXPECT_EQ (content, saveState (*shown.processor));
    }

    // The name as typed was already warned about by the dialog: no second question.
    {
        ReplaceAnswer answers (editor, false);
        // The chosen name already ends in .tovakpreset, so the editor asks no question of its own.
        editor.onSavePresetChosen (target);
        EXPECT_TRUE (answers.questions.isEmpty());
    }

    // Cancelled dialog: nothing happens.
    {
        ReplaceAnswer answers (editor, true);
        // A default File stands for a cancelled dialog: no question, no failure.
        editor.onSavePresetChosen (juce::File());
        EXPECT_TRUE (answers.questions.isEmpty());
        EXPECT_TRUE (answers.failures.isEmpty());
    }
}

TEST (EditorPresets, AFolderThatCannotBeWrittenIsReportedAndLeavesNoFile)
{
    // Permission bits do not stop root, so the read-only case below cannot fail as root.
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";

    PresetFolder presets;
    ShownEditor shown;
    ReplaceAnswer answers (*shown.editor, true);
    const auto target = presets.folder.getChildFile ("kept.tovakpreset");

    // An existing preset in a folder that then becomes read-only.
    shown.editor->onSavePresetChosen (target);
    juce::MemoryBlock original;
    ASSERT_TRUE (target.loadFileAsData (original));
    // With mode 0555, no entry can be created in the folder, so writing a new file and replacing
    // kept.tovakpreset both fail.
    ASSERT_EQ (chmod (presets.folder.getFullPathName().toRawUTF8(), 0555), 0);

    moveEveryParameter (*shown.processor, 0.3f);
    shown.editor->onSavePresetChosen (target);
    shown.editor->onSavePresetChosen (presets.folder.getChildFile ("new"));

    // One failure for each of the two saves; the first failure names the file it tried to replace.
    ASSERT_EQ (answers.failures.size(), 2);
    EXPECT_TRUE (answers.failures[0].contains ("kept.tovakpreset"));

    juce::MemoryBlock content;
    ASSERT_TRUE (target.loadFileAsData (content));
    // The failed replacement must leave the earlier preset untouched.
    EXPECT_EQ (content, original);
    EXPECT_FALSE (presets.folder.getChildFile ("new.tovakpreset").exists());
    // Exactly one visible entry may remain, the kept preset.
    EXPECT_EQ (presets.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (presets.folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0); // no temporary left behind
}

TEST (EditorPresets, AFolderThatIsGoneIsReportedAndNothingIsWritten)
{
    PresetFolder presets;
    ShownEditor shown;
    ReplaceAnswer answers (*shown.editor, true);
    // A subfolder that was never created, standing for a folder removed after the dialog closed.
    const auto gone = presets.folder.getChildFile ("removed meanwhile");

    // The editor adds .tovakpreset to the chosen name, so the failure message names
    // bass.tovakpreset.
    shown.editor->onSavePresetChosen (gone.getChildFile ("bass"));

    ASSERT_EQ (answers.failures.size(), 1);
    EXPECT_TRUE (answers.failures[0].contains ("bass.tovakpreset"));
    EXPECT_FALSE (gone.exists());
    // The missing folder must not be created, so the preset folder stays empty.
    EXPECT_EQ (presets.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

TEST (EditorPresets, PresetFolderIsInTheDocuments)
{
    // The folder has a fixed name and sits directly in the user's documents directory.
    const auto folder = TovakAudioProcessorEditor::getPresetFolder();
    EXPECT_EQ (folder.getFileName(), "VELMORA Presets");
    EXPECT_EQ (folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}
