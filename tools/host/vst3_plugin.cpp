// The VST 3 loader: the module of a bundle (or a bare module file) loaded
// and entered, one effect class created with its controller, and driven
// through the host's face. Values go in normalized, as parameter queues;
// state is the component's; presets are .vstpreset files.

#include <cstring>
#include <memory>

#include "files.h"
#include "json_reader.h"
#include "loaded_module.h"
#include "loaded_plugin.h"
#include "paths.h"
#include "text.h"
#include "vst3_instance.h"
#include "vstpreset.h"

using namespace vst3;

bool vst3Info(const std::string& path, std::string& error);

namespace {

class Vst3Plugin : public LoadedPlugin {
public:
    bool open(const std::string& path, const std::string& classHex, std::string& error) {
        if (!module_.open(path)) {
            error = module_.error();
            return false;
        }
        if (!instance_.create(module_.factory(), classHex)) {
            error = instance_.error();
            return false;
        }
        describe();
        return true;
    }

    const char* formatName() const override { return "VST 3"; }
    std::string name() const override { return instance_.className(); }
    const std::vector<PluginParameter>& parameters() const override { return params_; }
    double toNormalized(uint32_t id, double plain) const override { return instance_.plainToNormalized(id, plain); }
    double toPlain(uint32_t id, double normalized) const override { return instance_.normalizedToPlain(id, normalized); }
    std::string valueText(uint32_t id, double normalized) const override { return instance_.valueText(id, normalized); }
    double normalized(uint32_t id) const override { return instance_.normalized(id); }

    bool activate(double sampleRate, int maxBlock) override {
        return instance_.start(sampleRate, maxBlock) || fail(instance_.error());
    }
    void deactivate() override { instance_.stop(); }

    // A zero-length block carries the values, then the processor is
    // reactivated: it takes them, ends any glide and clears its memory.
    bool settle(const std::vector<ParameterPoint>& values) override {
        ParameterChanges changes;
        for (const auto& v : values) {
            instance_.setNormalized(v.id, v.normalized);
            changes.add(v.id, 0, v.normalized);
        }
        return instance_.settle(changes) || fail(instance_.error());
    }

    // The points go as the block's parameter queues, as a DAW sends them;
    // the controller learns each parameter's last value.
    bool process(const float* in, float* out, int n, const std::vector<ParameterPoint>& points) override {
        changes_.clear();
        for (const auto& p : points) {
            changes_.add(p.id, p.offset, p.normalized);
            instance_.setNormalized(p.id, p.normalized);
        }
        return instance_.process(in, out, n, &changes_) || fail(instance_.error());
    }

    bool loadPreset(const std::string& path, std::string& error) override;

    bool hasState() const override { return true; }
    bool getState(std::vector<uint8_t>& blob, std::string& error) override {
        if (instance_.getState(blob)) return true;
        error = instance_.error();
        return false;
    }
    bool setState(const std::vector<uint8_t>& blob, std::string& error) override {
        if (!instance_.setState(blob)) {
            error = instance_.error();
            return false;
        }
        describe();
        return true;
    }

    // The component's state and the separate controller's (when it keeps
    // one) as a .vstpreset of the processor class.
    bool savePreset(const std::string& path, std::string& summary, std::string& error) override {
        std::vector<uint8_t> comp, cont;
        if (!getState(comp, error)) return false;
        instance_.getControllerState(cont);
        std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks = {{"Comp", comp}};
        if (!cont.empty()) chunks.push_back({"Cont", cont});
        if (!writeWholeFile(path, buildPreset(instance_.classHex(), chunks), error)) return false;
        summary = path + ": preset of '" + instance_.className() + "' (class " + instance_.classHex() + "), state " +
                  std::to_string(comp.size()) + " bytes" +
                  (cont.empty() ? "" : ", controller state " + std::to_string(cont.size()) + " bytes");
        return true;
    }

private:
    // The controller's parameters in the host's terms: plain ranges are the
    // values at normalized 0 and 1.
    void describe() {
        params_.clear();
        for (const auto& d : instance_.parameters()) {
            PluginParameter p;
            p.id = d.info.id;
            p.name = d.title;
            p.shortName = d.shortTitle;
            p.units = d.units;
            p.minimum = instance_.normalizedToPlain(d.info.id, 0);
            p.maximum = instance_.normalizedToPlain(d.info.id, 1);
            p.defaultValue = instance_.normalizedToPlain(d.info.id, d.info.defaultNormalizedValue);
            params_.push_back(p);
        }
    }

    LoadedModule module_;
    Vst3Instance instance_;
    ParameterChanges changes_;
    std::vector<PluginParameter> params_;
};

// A .vstpreset for the created class: its 'Comp' chunk goes the way of
// --state-in (the chunk alone, as a stream of its own), a 'Cont' chunk with
// bytes to the controller.
bool Vst3Plugin::loadPreset(const std::string& path, std::string& error) {
    std::vector<uint8_t> file;
    if (!readWholeFile(path, file, error)) return false;
    PresetFile preset;
    if (!parsePreset(file, preset, error)) {
        error = path + ": " + error;
        return false;
    }
    if (lowerCase(preset.classId) != lowerCase(instance_.classHex())) {
        error = path + " is a preset of class " + preset.classId + ", not of '" + instance_.className() + "' (class " +
                instance_.classHex() + ")";
        IPluginFactory3* factory = module_.factory();
        PClassInfo info;
        TUID cid;
        if (uidFromHex(preset.classId, cid))
            for (int i = 0; i < factory->vtbl->countClasses(factory); i++)
                if (factory->vtbl->getClassInfo(factory, i, &info) == kResultOk &&
                    std::memcmp(info.cid, cid, sizeof cid) == 0)
                    error += "; the bundle offers that class as '" + fieldText(info.name, sizeof info.name) +
                             "': add --class " + preset.classId;
        return false;
    }
    const PresetChunk* comp = preset.find("Comp");
    if (!comp) {
        error = path + " holds no 'Comp' chunk (the processor's state); nothing to load";
        return false;
    }
    if (!instance_.setState(presetChunkBytes(file, *comp))) {
        error = path + ": " + instance_.error();
        return false;
    }
    const PresetChunk* cont = preset.find("Cont");
    if (cont && cont->size > 0 && !instance_.setControllerState(presetChunkBytes(file, *cont))) {
        error = path + ": " + instance_.error();
        return false;
    }
    describe();
    return true;
}

bool claimsVst3(const std::string&) { return true; }

// The audio effects (processors) a bundle's moduleinfo.json lists, as its
// factory would: a host reads them there instead of loading the module.
BundleReading readVst3Plugins(const std::string& bundle, std::vector<std::string>& names, std::string& note) {
    const char inside[] = "Contents/Resources/moduleinfo.json";
    const std::string file = bundle + "/" + inside;
    // Without a module for this platform the list would promise what does
    // not load; the module's loader says what the bundle lacks.
    if (!isRegularFile(file) || !isRegularFile(LoadedModule::moduleFileOf(bundle))) return BundleReading::needsItsModule;
    std::vector<uint8_t> bytes;
    std::string error;
    JsonValue info;
    if (!readWholeFile(file, bytes, error) || !parseJson(std::string(bytes.begin(), bytes.end()), info, error)) {
        note = std::string("its ") + inside + " is unreadable (" + error + "); its module was asked instead";
        return BundleReading::needsItsModule;
    }
    const JsonValue* classes = info.member("Classes");
    if (!classes || classes->kind != JsonValue::array) {
        note = std::string("its ") + inside + " has no Classes array; its module was asked instead";
        return BundleReading::needsItsModule;
    }
    for (const JsonValue& c : classes->items)
        if (c.textOf("Category") == VST3_AUDIO_EFFECT_CLASS) names.push_back(c.textOf("Name"));
    return BundleReading::listed;
}

bool loadVst3Plugins(const std::string& bundle, std::vector<std::string>& names, std::string& error) {
    LoadedModule module;
    if (!module.open(bundle)) {
        error = module.error();
        return false;
    }
    IPluginFactory3* f = module.factory();
    int count = f->vtbl->countClasses(f);
    for (int i = 0; i < count; i++) {
        PClassInfo info;
        std::memset(&info, 0, sizeof info);
        if (f->vtbl->getClassInfo(f, i, &info) == kResultOk &&
            fieldText(info.category, sizeof info.category) == VST3_AUDIO_EFFECT_CLASS)
            names.push_back(fieldText(info.name, sizeof info.name));
    }
    return true;
}

}  // namespace

// VST3_PATH, when set, is the whole search path, as Ardour takes it.
extern const PluginFormat vst3Format = {"VST 3",   "a folder NAME.vst3, or a bare module file; any other path",
                                        claimsVst3, openPluginAs<Vst3Plugin>,
                                        vst3Info,  "~/.vst3:/usr/lib/vst3:/usr/local/lib/vst3",
                                        "VST3_PATH", true,
                                        readVst3Plugins, loadVst3Plugins};
