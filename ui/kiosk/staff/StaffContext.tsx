import { createContext, useContext } from 'react';
import type { StaffArea } from './useStaffArea';

export const StaffContext = createContext<StaffArea | null>(null);

export function useStaff(): StaffArea {
  const area = useContext(StaffContext);
  if (!area) throw new Error('useStaff outside the staff area');
  return area;
}
