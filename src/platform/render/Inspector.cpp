/*
 * Draws a debug overlay with Dear ImGui and lets the user change the running scene through it.
 * RecordFrame fills two rings of samples, which DrawStats plots; it does so while the overlay is
 * hidden too, whereas HandleEvent and Draw then return at once. A click in the object tree stores
 * a pointer and a handle, and DrawSelection uses the pointer only while the handle is alive. Edits
 * go from a widget into a JSON copy of the field and from there through the field's setter into
 * the component.
 */
#include "platform/render/Inspector.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/ProfileScope.h"
#include "platform/core/Profiler.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/reflect/FieldError.h"
#include "platform/reflect/LoadContext.h"
#include "platform/reflect/TypeInfo.h"
#include "platform/render/DebugDraw.h"
#include "platform/render/GlApi.h"
#include "platform/render/Window.h"

namespace tumble {

Inspector::Inspector(Window& window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini beside the game
  ImGui::StyleColorsDark();
  // Both backends attach to the current ImGui context, so it has to be created before them.
  ImGui_ImplSDL2_InitForOpenGL(window.NativeWindow(), window.GlContext());
  ImGui_ImplOpenGL3_Init(gl::kShaderVersion);
}

// Takes things down in the reverse order of the constructor. The OpenGL backend deletes its GL
// objects here, so the window's GL context must still exist and be current.
Inspector::~Inspector() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

bool Inspector::HandleEvent(const SDL_Event& event) {
  if (!visible_) return false;
  // ImGui is given the event whether or not the overlay keeps it, so its picture of mouse and keys
  // stays up to date. The two Want flags are worked out in NewFrame and so describe the last frame
  // drawn.
  ImGui_ImplSDL2_ProcessEvent(&event);
  const ImGuiIO& io = ImGui::GetIO();
  const bool mouse = event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
                     event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
  const bool keys = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT;
  // Mouse and keyboard are judged apart: with the pointer over the overlay a click is kept, but a
  // key still goes on to the game unless ImGui wants the keyboard. Other events, such as a window
  // resize, are never kept.
  return (mouse && io.WantCaptureMouse) || (keys && io.WantCaptureKeyboard);
}

void Inspector::RecordFrame(float frameSeconds, int physicsSteps) {
  frameMs_[cursor_] = frameSeconds * 1000.0f;
  steps_[cursor_] = static_cast<float>(physicsSteps);
  // After this step cursor_ is at the oldest sample, slot 239 being followed by slot 0. The plots
  // take it as their offset and so run from oldest to newest.
  cursor_ = (cursor_ + 1) % frameMs_.size();
}

void Inspector::Draw(Scene& scene) {
  if (!visible_) return;
  ProfileScope timed("inspector");
  // The backends go first because they hand over the screen size, time and input that
  // ImGui::NewFrame reads.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();

  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(380, 620), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Inspector (F1)")) {
    DrawStats();
    DrawStageTimes();
    ImGui::Separator();
    if (ImGui::BeginChild("tree", ImVec2(0, 220), true)) DrawObjectTree(scene);
    ImGui::EndChild();
    DrawSelection(scene);
  }
  // End is due even when Begin returned false for a collapsed window; the same holds for EndChild
  // above.
  ImGui::End();

  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void Inspector::DrawStats() {
  float sum = 0.0f;
  float peak = 0.0f;
  for (float v : frameMs_) {
    sum += v;
    peak = std::max(peak, v);
  }
  const float mean = sum / static_cast<float>(frameMs_.size());
  // A mean of 16.7 ms reads as 60 fps. Before the first recorded frame the mean is 0, and the test
  // avoids dividing by it.
  ImGui::Text("%.1f ms per frame (%.0f fps), peak %.1f ms", mean, mean > 0.0f ? 1000.0f / mean : 0.0f, peak);
  // The plot's top is at least 34 ms, so its scale stays put in ordinary frames: a peak of 20
  // leaves it at 34, a peak of 50 raises it to 50.
  ImGui::PlotLines("frame ms", frameMs_.data(), static_cast<int>(frameMs_.size()), static_cast<int>(cursor_), nullptr,
                   0.0f, std::max(34.0f, peak), ImVec2(0, 50));
  ImGui::PlotHistogram("physics steps", steps_.data(), static_cast<int>(steps_.size()), static_cast<int>(cursor_),
                       nullptr, 0.0f, 5.0f, ImVec2(0, 40));
  ImGui::Checkbox("debug drawing", &DebugDraw::enabled);
}

void Inspector::DrawStageTimes() {
  if (!ImGui::CollapsingHeader("stage times")) return;
  const std::vector<StageTimes::Row> rows = Profiler::times().Recent();
  if (rows.empty()) {
    ImGui::TextDisabled("timing starts with the next frame");
    return;
  }
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit;
  // EndTable may only be called when BeginTable returned true, hence the early return.
  if (!ImGui::BeginTable("stages", 4, flags)) return;
  ImGui::TableSetupColumn("stage", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("mean ms");
  ImGui::TableSetupColumn("p90 ms");
  ImGui::TableSetupColumn("share");
  ImGui::TableHeadersRow();
  for (const StageTimes::Row& row : rows) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::Indent(static_cast<float>(row.depth) * 10.0f);
    ImGui::TextUnformatted(row.name.c_str());
    ImGui::Unindent(static_cast<float>(row.depth) * 10.0f);
    ImGui::TableNextColumn();
    ImGui::Text("%7.2f", row.meanMs);
    ImGui::TableNextColumn();
    ImGui::Text("%7.2f", row.p90Ms);
    ImGui::TableNextColumn();
    // The share is a fraction of 1: 0.25 fills 15 of the bar's 60 pixels.
    ImGui::ProgressBar(static_cast<float>(std::min(row.share, 1.0)), ImVec2(60.0f, 0.0f));
  }
  ImGui::EndTable();
}

void Inspector::DrawObjectTree(Scene& scene) {
  // A std::function because the lambda calls itself for the children.
  std::function<void(GameObject&)> node = [&](GameObject& o) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (o.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    // The address alone is not enough: a new object may be created where a destroyed one was, and
    // the old handle is then no longer alive.
    if (selectedObject_ == &o && Object::IsAlive(selected_)) flags |= ImGuiTreeNodeFlags_Selected;
    if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1.0f));
    // The object's address serves as the ImGui id, so objects of the same name stay separate
    // nodes.
    const bool open = ImGui::TreeNodeEx(static_cast<void*>(&o), flags, "%s", o.name.c_str());
    if (!o.activeInHierarchy()) ImGui::PopStyleColor();
    // Asks about the item drawn last, so it has to come before the children are drawn.
    if (ImGui::IsItemClicked()) {
      selectedObject_ = &o;
      selected_ = o.handle();
    }
    if (open) {
      for (Transform* child : o.transform().children()) node(child->gameObject());
      ImGui::TreePop();
    }
  };
  for (GameObject* root : scene.roots()) node(*root);
}

namespace {

// Edits one reflected value in place; returns the new value when it changed.
// A field's range bounds the drag, so the inspector offers only what the loader accepts.
bool EditValue(const std::string& label, nlohmann::json& value, bool editable, const std::optional<FieldRange>& range) {
  const float low = range ? range->min : 0.0f;
  const float high = range ? range->max : 0.0f;  // ImGui: min == max means unbounded
  ImGui::PushID(label.c_str());
  bool changed = false;
  if (!editable) ImGui::BeginDisabled();
  // The kind of the current JSON value picks the widget. The integer test comes before is_number,
  // which is true for integers as well.
  if (value.is_boolean()) {
    bool b = value.get<bool>();
    if (ImGui::Checkbox(label.c_str(), &b)) {
      value = b;
      changed = true;
    }
  } else if (value.is_number_integer()) {
    int i = value.get<int>();
    if (ImGui::DragInt(label.c_str(), &i)) {
      value = i;
      changed = true;
    }
  } else if (value.is_number()) {
    float f = value.get<float>();
    if (ImGui::DragFloat(label.c_str(), &f, 0.01f, low, high)) {
      value = f;
      changed = true;
    }
  } else if (value.is_array() && value.size() >= 2 && value.size() <= 4 &&
             std::all_of(value.begin(), value.end(), [](const nlohmann::json& e) { return e.is_number(); })) {
    float v[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < value.size(); ++i) v[i] = value[i].get<float>();
    const int n = static_cast<int>(value.size());
    // DragScalarN takes null pointers for no bounds. The results go back element by element, so
    // the array keeps its length.
    if (ImGui::DragScalarN(label.c_str(), ImGuiDataType_Float, v, n, 0.01f, range ? &low : nullptr,
                           range ? &high : nullptr)) {
      for (int i = 0; i < n; ++i) value[static_cast<size_t>(i)] = v[i];
      changed = true;
    }
  } else {
    ImGui::TextWrapped("%s: %s", label.c_str(), value.dump().c_str());
  }
  if (!editable) ImGui::EndDisabled();
  ImGui::PopID();
  return changed;
}

}  // namespace

void Inspector::DrawSelection(Scene& scene) {
  if (selectedObject_ == nullptr || !Object::IsAlive(selected_)) {
    ImGui::TextDisabled("select an object");
    return;
  }
  // The pointer was stored from a GameObject*, so casting it back to that type is valid.
  auto& object = *static_cast<GameObject*>(selectedObject_);
  ImGui::Text("%s", object.Path().c_str());
  bool active = object.activeSelf();
  if (ImGui::Checkbox("active", &active)) object.SetActive(active);

  Transform& t = object.transform();
  Vector3 p = t.localPosition();
  if (ImGui::DragFloat3("local position", &p.x, 0.01f)) t.SetLocalPosition(p);
  const Vector3 world = t.position();
  ImGui::Text("world position %.3f %.3f %.3f", world.x, world.y, world.z);

  LoadContext ctx(scene, "");
  for (const auto& c : object.components()) {
    const TypeInfo* type = c->typeInfo();
    // The transform is left out because its position is already shown above.
    if (type == nullptr || c.get() == &t) continue;
    // Keeps the widgets of two components of the same type apart.
    ImGui::PushID(c.get());
    if (ImGui::CollapsingHeader(type->name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      std::string group;
      for (const FieldInfo& f : type->fields) {
        // A field without a group does not end the current one: the groups A, none, A print the
        // heading A once.
        if (f.group != group && !f.group.empty()) {
          group = f.group;
          ImGui::TextDisabled("%s", group.c_str());
        }
        nlohmann::json value = f.get(*c);
        const bool editable = f.access == FieldAccess::SceneData;
        if (EditValue(f.name, value, editable, f.range)) {
          try {
            f.set(*c, value, ctx);
          } catch (const FieldError&) {
            // A value the field rejects is simply not applied.
          }
        }
      }
    }
    ImGui::PopID();
  }
}

}  // namespace tumble
