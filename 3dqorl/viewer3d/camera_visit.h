// What the camera and point-of-interest visiting commands do to a view and
// its scene, apart from the command machinery: step to the next or previous
// camera (or point of interest) in scene order, move the view there in a
// short transition of timer ticks, create a camera from the current point
// of view, and switch between perspective and orthographic projection. The
// commands call it from their apply and timer handlers; the frame's
// selection and scene notifications stay theirs.
#pragma once

class C3DScene;
class C3DSceneNode;
class C3DView;

namespace camvisit {

// Results as the commands give them.
enum : int { RESULT_OK = 0, RESULT_NOTHING = 4 };
// The transition's timer and its period.
inline constexpr unsigned int kTransitionTimer = 9876;
inline constexpr unsigned int kTransitionPeriod = 25;

// The node a next (step +1) or previous (step -1) command moves to among
// the scene's nodes of the object kind, in scene order: the given target
// id when it is not -1, else the neighbour of the view's current camera or
// point-of-interest node (the first node when the view is on none); null
// when there is none.
C3DSceneNode* FindTarget(C3DView* view, unsigned int kind, int step, unsigned long long target);

// Moves the view the next bit of the way to the node: progress grows by
// 0.04 and becomes 1 once past 0.5; false once progress has reached 1 (the
// transition is over), so a transition takes 13 ticks.
bool StepTransition(C3DView* view, C3DSceneNode* node, float& progress);

// A new camera node at the root of the scene, looking as the view looks:
// named after the camera type and the number of cameras then in the scene
// plus one, node flag 4, a matrix key of the inverse view matrix at the
// scene's time, the view's camera state in its custom data; the view then
// looks through it. Null without a scene.
C3DSceneNode* CreateCameraFromView(C3DView* view);

// Perspective (1) becomes orthographic (2) and back.
int ToggleProjection(C3DView* view);

}  // namespace camvisit
