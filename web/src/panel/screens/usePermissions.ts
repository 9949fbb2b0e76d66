// The three grants, asked once when a screen opens; null until the answer (and
// after a failed question).
import { useEffect, useState } from "react";
import { api, type Permissions } from "../../shared";

export function usePermissions(): [Permissions | null, (permissions: Permissions) => void] {
  const [permissions, setPermissions] = useState<Permissions | null>(null);
  useEffect(() => {
    let live = true;
    api.checkPermissions().then(
      (answer) => {
        if (live) setPermissions(answer);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return [permissions, setPermissions];
}
