// What an account form checks before it calls `login` or `register`: onboarding's
// account step and the panel's account screen read their entries by these.

const EMAIL = /^\S+@\S+\.\S+$/;
export const MIN_PASSWORD = 8;

/** Whether the e-mail, trimmed, looks like an address. */
export function emailLooksValid(email: string): boolean {
  return EMAIL.test(email.trim());
}

/** Whether the password has the least length an account takes. */
export function passwordLongEnough(password: string): boolean {
  return password.length >= MIN_PASSWORD;
}
