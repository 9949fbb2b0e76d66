// The onboarding window's page. Its steps (account, schedule, permissions) come
// with the onboarding screens; until then the window shows an empty card.
export function Onboarding() {
  return <main className="tm-onboarding tm-glass" aria-label="Welcome to Tamsel" />;
}
