/*
 * Adds the player's input and opening walk to the shared fighter: finished sketches arrive through
 * a subscription and become both arms, while a timed approach to the centre hands over to the
 * shared pursuit loop.
 */
#include "fighters/PlayerCharacter.h"

#include "core/engine/Engine.h"
#include "fighters/Animator.h"
#include "sketching/UIDrawer.h"

void PlayerCharacter::OnStart() {
  Character::OnStart();
  GetArms();
}

void PlayerCharacter::GetArms() {
  Ref<PlayerCharacter> self(this);
  sketches_ = UIDrawer::onDrawFinish.In(GetScene()).Subscribe([self](std::vector<Vec2> sketch) {
    if (PlayerCharacter* p = Alive(self)) p->Make2Arms(std::make_shared<std::vector<Vec2>>(std::move(sketch)));
  });
}

void PlayerCharacter::StartPlayer() {
  if (!movement.Running()) movement = StartRoutine(MoveToCenter());
  animator = Ref<Animator>(Node().GetComponentInChildren<Animator>());
}

Routine PlayerCharacter::MoveToCenter() {
  const Vec3 centerDirection = math::SafeNormalize(AreaCenter - Node().Position());
  SetMoveSpeed(1);
  float t = 0;
  co_await Wait::PhysicsStep();
  for (;;) {
    const float dt = GetEngine().clock.fixedDeltaTime;
    Spin(dt);
    Node().Translate(centerDirection * moveSpeed * dt);
    t += dt;
    if (t >= 2.5f) {
      // The handle is replaced before this routine returns, so StopMoving and IsMoving refer to
      // the pursuit from here on.
      movement = StartRoutine(MoveTowardTarget());
      co_return;
    }
    co_await Wait::PhysicsStep();
  }
}

Routine PlayerCharacter::MoveTowardTarget() { return MovementLoop(true); }
