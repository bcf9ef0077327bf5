# Sourced by the scripts: the build folder of each configure preset, read from
# CMakePresets.json (a preset's binaryDir, or the one it inherits), so that
# every script finds a preset's build where the preset puts it.
#   preset_build_dir PRESET    prints the preset's folder (absolute)
#   preset_of_build_dir DIR    prints the preset whose folder DIR is, or nothing
# ROOT is the source folder.
omb__presets() {
  python3 - "$ROOT" "$@" <<'PY'
import json, os, sys

root, mode, arg = sys.argv[1], sys.argv[2], sys.argv[3]
with open(os.path.join(root, "CMakePresets.json")) as f:
    presets = {p["name"]: p for p in json.load(f)["configurePresets"]}

def folder(name):
    p = presets[name]
    if "binaryDir" in p:
        return os.path.normpath(p["binaryDir"].replace("${sourceDir}", root))
    for parent in ([p["inherits"]] if isinstance(p.get("inherits"), str) else p.get("inherits", [])):
        found = folder(parent)
        if found:
            return found
    return None

if mode == "dir":
    if arg not in presets:
        sys.exit("no configure preset %s in CMakePresets.json" % arg)
    print(folder(arg) or "")
else:
    want = os.path.realpath(arg)
    print(next((n for n in presets if folder(n) and os.path.realpath(folder(n)) == want), ""))
PY
}
preset_build_dir() { omb__presets dir "$1"; }
preset_of_build_dir() { omb__presets of "$1"; }
